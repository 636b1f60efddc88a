/*
 * Adapts the foundation's log file to the sink interface. Calls pass straight through with their
 * enumerations cast, but errors, which the foundation reports through a callback, are kept in a
 * member, and SetFilename turns them into exceptions.
 */
#include "options/text_log_file_sink.h"

#include "foundation/log/text_log.h"

#include <stdexcept>

namespace {

// Both sets of log kinds list the same values in the same order.
foundation::TLogInfo toFoundation(TLogInfo info)
{
    return static_cast<foundation::TLogInfo>(info);
}

class TextLogFileSink final : public ITextLogSink {
public:
    TextLogFileSink()
    {
        // The callback holds this, so the object must stay at one address for as long as the log
        // lives.
        m_log.SetErrorReporter([this](const QString& message) { m_failure = message; });
    }
    void Add(TLogInfo info, const QString& fileName, const QString& msg) override
    {
        m_log.Add(toFoundation(info), fileName, msg);
    }
    void AddRaw(const QString& line) override { m_log.AddRaw(line); }
    void IncSummary(TLogInfo info) override { m_log.IncSummary(toFoundation(info)); }
    QString Filename() const override { return m_log.Filename(); }
    void SetFilename(const QString& fileName) override
    {
        // Forgets errors reported earlier, by an Add for instance, which would otherwise pass for
        // a failure to open this file.
        m_failure.clear();
        m_log.SetFilename(fileName);
        if (!m_failure.isEmpty()) {
            // Copied first, because the next call may report an error too and overwrite m_failure.
            const QString failure = m_failure;
            m_log.SetFilename(QString());
            throw std::runtime_error(failure.toStdString());
        }
    }
    // The casts of mode and verbosity need both sets of enumerations to keep equal values.
    TLogMode Mode() const override { return static_cast<TLogMode>(m_log.Mode()); }
    void SetMode(TLogMode mode) override { m_log.SetMode(static_cast<foundation::TLogMode>(mode)); }
    TLogVerbosity Verbosity() const override { return static_cast<TLogVerbosity>(m_log.Verbosity()); }
    void SetVerbosity(TLogVerbosity verbosity) override
    {
        m_log.SetVerbosity(static_cast<foundation::TLogVerbosity>(verbosity));
    }

private:
    foundation::TxLogFile m_log;
    QString m_failure;
};

}  // namespace

std::unique_ptr<ITextLogSink> CreateTextLogFileSink()
{
    return std::make_unique<TextLogFileSink>();
}
