#include "options/custom_properties.h"
#include "options/tests/typed_options.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMetaEnum>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Records what reaches the text log.
class RecordingLog : public ITextLogSink {
public:
    struct Shared {
        QStringList lines;
        int successSummary = 0;
        int opened = 0;
    };
    explicit RecordingLog(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    void Add(TLogInfo info, const QString& fileName, const QString& msg) override
    {
        m_shared->lines.append(QString::fromLatin1(QMetaEnum::fromType<TLogInfo>().valueToKey(info)) + u' ' +
                               fileName + u' ' + msg);
    }
    void AddRaw(const QString& line) override { m_shared->lines.append(QStringLiteral("raw ") + line); }
    void IncSummary(TLogInfo info) override
    {
        if (info == TLogKinds::liSuccess)
            ++m_shared->successSummary;
    }
    QString Filename() const override { return m_fileName; }
    void SetFilename(const QString& fileName) override
    {
        if (fileName.startsWith(u"/unwritable/"))
            throw std::runtime_error("Permission denied");
        m_fileName = fileName;
        ++m_shared->opened;
    }
    TLogMode Mode() const override { return m_mode; }
    void SetMode(TLogMode mode) override { m_mode = mode; }
    TLogVerbosity Verbosity() const override { return TLogKinds::lvDetail; }
    void SetVerbosity(TLogVerbosity) override {}

private:
    std::shared_ptr<Shared> m_shared;
    QString m_fileName;
    TLogMode m_mode = TLogKinds::lmOverwrite;
};

class OptionsLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTextLogFactory([s = shared] { return std::make_unique<RecordingLog>(s); });
    }
    void TearDown() override { SetTextLogFactory({}); }
    std::shared_ptr<RecordingLog::Shared> shared = std::make_shared<RecordingLog::Shared>();
};

TEST_F(OptionsLog, TemplatedSuccessOncePerDestination)
{
    TCustomProperties options;
    options.SetLogFileName(QStringLiteral("/logs/run.log"));
    options.setProperty("LogTemplate", QStringLiteral("[file index:3] [source:*.] -> [destination] [convert date:yyyy] [none]|"));
    const auto success = [&](const char* source, const char* destination, int index) {
        options.LogMacro().Add(QStringLiteral("source"), QString::fromUtf8(source));
        options.LogMacro().Add(QStringLiteral("destination"), QString::fromUtf8(destination));
        options.LogMacro().Add(QStringLiteral("file index"), index);
        options.LogMacro().Add(QStringLiteral("convert date"), QDateTime(QDate(2026, 12, 16), QTime(4, 0)));
        options.AddLog(TLogKinds::liSuccess, QString::fromUtf8(source), QStringLiteral("done"));
    };
    success("a.ost", "/out/all.pst", 1);
    success("b.ost", "/out/all.pst", 2);
    success("c.ost", "/out/c.pst", 3);
    EXPECT_EQ(shared->lines, QStringList({QStringLiteral("raw 001 a -> /out/all.pst 2026 |"),
                                          QStringLiteral("raw 003 c -> /out/c.pst 2026 |")}));
    EXPECT_EQ(shared->successSummary, 2);
    EXPECT_EQ(options.LogInfoCount(TLogKinds::liSuccess), 3);
}

TEST_F(OptionsLog, OtherKindsStillReachTheFileWhileATemplateIsSet)
{
    TCustomProperties options;
    options.SetLogFileName(QStringLiteral("/logs/run.log"));
    options.setProperty("LogTemplate", QStringLiteral("[destination]"));
    options.AddLog(TLogKinds::liWarning, QStringLiteral("a.ost"), QStringLiteral("odd"));
    options.AddLog(TLogKinds::liMessage, QStringLiteral("a.ost"), QStringLiteral("note"));
    options.AddLog(TLogKinds::liError, QStringLiteral("a.ost"), QStringLiteral("bad"));
    EXPECT_EQ(shared->lines, QStringList({QStringLiteral("liWarning a.ost odd"), QStringLiteral("liMessage a.ost note"),
                                          QStringLiteral("liError a.ost bad")}));
    EXPECT_EQ(options.LogInfoCount(TLogKinds::liWarning), 1);
    EXPECT_TRUE(options.Errors().isEmpty());
}

TEST_F(OptionsLog, WithoutLogFileErrorsAreCollected)
{
    TCustomProperties options;
    options.SetLogMode(TLogKinds::lmAppend);  // a log without a file writes nothing
    options.AddLog(TLogKinds::liError, QStringLiteral("a.pst"), QStringLiteral("failed"));
    options.AddLog(TLogKinds::liWarning, QStringLiteral("b.pst"), QStringLiteral("odd"));
    EXPECT_EQ(options.Errors(), QStringLiteral("a.pst: failed\r"));
    EXPECT_TRUE(shared->lines.isEmpty());
    EXPECT_EQ(options.LogInfoCount(TLogKinds::liWarning), 1);

    options.SetLogFileName(QStringLiteral("/logs/x.log"));
    EXPECT_EQ(options.GetLogMode(), TLogKinds::lmAppend);
    options.SetLogFileName(QStringLiteral("/logs/x.log"));
    EXPECT_EQ(shared->opened, 1);
    options.SetLogFileName(QString());
    EXPECT_EQ(options.Log(), nullptr);
    EXPECT_EQ(options.GetLogMode(), TLogKinds::lmOverwrite);
}

TEST_F(OptionsLog, LogFileThatCannotBeOpenedIsDropped)
{
    TCustomProperties options;
    try {
        options.SetLogFileName(QStringLiteral("/unwritable/run.log"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Permission denied /unwritable/run.log");
    }
    EXPECT_EQ(options.Log(), nullptr);
}

TEST_F(OptionsLog, HandlerMayWaitForAnotherThreadThatLogs)
{
    TCustomProperties options;
    int calls = 0;
    options.OnLog = [&](TCustomProperties& sender, TLogInfo info, const QString&, const QString&) {
        ++calls;
        if (info != TLogKinds::liMessage)
            return;
        // As a handler that hands the entry to the window's thread and waits:
        // that thread logs too, which must not block on the options' lock.
        std::thread other([&] { sender.AddLog(TLogKinds::liDebug, QString(), QStringLiteral("from the window")); });
        other.join();
    };
    auto done = std::async(std::launch::async, [&] {
        options.AddLog(TLogKinds::liMessage, QStringLiteral("x"), QStringLiteral("y"));
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "AddLog deadlocked";
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(options.LogInfoCount(TLogKinds::liDebug), 1);
}

TEST(CustomProperties, PackFileNameTurnsPackingOn)
{
    TCustomProperties options;
    options.SetPackFileName(QString());
    EXPECT_FALSE(options.property("PackAfterConvert").toBool());
    options.SetPackFileName(QStringLiteral("/out/all.zip"));
    EXPECT_TRUE(options.property("PackAfterConvert").toBool());
    options.SetPackFileName(QString());
    EXPECT_TRUE(options.property("PackAfterConvert").toBool());
}

TEST(CustomProperties, KeyVisibility)
{
    TCustomProperties options;
    const struct { const char* name; bool visible; } cases[] = {
        {"LOGMODE", false}, {"logverbosity", false}, {"logmodex", true}, {"LogFileName", true},
        {"ProcessedFiles.SuccessFolder", true}, {"Missing.LogMode", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(options.IsCmdKeyVisible(QString::fromUtf8(c.name)), c.visible);
    }
    options.SetLogFileName(QStringLiteral("/logs/a.log"));
    EXPECT_TRUE(options.IsKeyVisible(QStringLiteral("logmode")));
}

TEST(CustomProperties, WithoutConvertTypeNothingIsMultiPage)
{
    TCustomProperties options;
    EXPECT_TRUE(options.GetConvertTypeCmd().isEmpty());
    options.SetConvertTypeStr("pdf");
    EXPECT_FALSE(options.IsMultiPageFormat());
    const struct { const char* page; bool shown; } pages[] = {
        {"Header", false}, {"footerimage", false}, {"HeaderText", true}, {"PDFOptions", true}, {"Start", true},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        EXPECT_EQ(options.ShowWizardPage(QString::fromUtf8(p.page)), p.shown);
    }
    QString seen;
    options.RegisterConvertTypeInterceptor(QStringLiteral("EML"), [&](const QString& t) { seen = t; });
    options.SetConvertTypeStr("eml");
    EXPECT_EQ(seen, QStringLiteral("eml"));
}

TEST(CustomProperties, ConvertTypeMatchesEndingOfValueName)
{
    TypedOptions options;
    options.DefaultExt = QStringLiteral("pdf");
    options.List().Add(QStringLiteral("/in/a.ost"));
    options.SetDestination(QStringLiteral("/out/a.pst"));
    options.SetConvertTypeStr("P_D_F");
    EXPECT_EQ(options.kind, TypedOptions::ctPDF);
    EXPECT_EQ(options.GetConvertTypeCmd(), QByteArray("PDF"));
    EXPECT_EQ(options.Destination(), QStringLiteral("/out/a.pdf"));
    EXPECT_TRUE(options.IsMultiPageFormat());
    for (const char* bad : {"df", "ctpdf", "doc"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(options.SetConvertTypeStr(bad), EConvertMethod);
    }
    EXPECT_EQ(options.kind, TypedOptions::ctPDF);
    // The default ignore list keeps the convert type out of the store.
    for (const TPropertyEntry& entry : *BuildPropertyList(options))
        EXPECT_NE(entry.name, QByteArray("ConvertType"));
}

}  // namespace
