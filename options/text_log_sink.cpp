/*
 * Makes the text logs: through the plugged-in factory if there is one, otherwise as a log that
 * remembers its settings and drops every entry.
 */
#include "options/text_log_sink.h"

namespace {

class SettingsOnlyLog final : public ITextLogSink {
public:
    void Add(TLogInfo, const QString&, const QString&) override {}
    void AddRaw(const QString&) override {}
    void IncSummary(TLogInfo) override {}
    QString Filename() const override { return m_fileName; }
    void SetFilename(const QString& fileName) override { m_fileName = fileName; }
    TLogMode Mode() const override { return m_mode; }
    void SetMode(TLogMode mode) override { m_mode = mode; }
    TLogVerbosity Verbosity() const override { return m_verbosity; }
    void SetVerbosity(TLogVerbosity verbosity) override { m_verbosity = verbosity; }

private:
    QString m_fileName;
    TLogMode m_mode = TLogKinds::lmOverwrite;
    TLogVerbosity m_verbosity = TLogKinds::lvError;
};

// Built on first use, so it can be set even during static initialisation of another file.
TextLogFactory& factory()
{
    static TextLogFactory f;
    return f;
}

}  // namespace

void SetTextLogFactory(TextLogFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<ITextLogSink> CreateTextLog()
{
    // An empty std::function tests false, and calling it would throw std::bad_function_call.
    if (factory())
        return factory()();
    return std::make_unique<SettingsOnlyLog>();
}
