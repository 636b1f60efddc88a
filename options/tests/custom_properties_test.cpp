/*
 * Drives an options object through its public calls and checks what it logs, which keys and pages
 * it shows, and how a convert type is accepted. The log tests share a fixture that gives a path in
 * a temporary folder and reads the file back as simplified lines, so each test sets up the
 * options, adds entries and compares the whole log. Counts kept by the options and counts kept by
 * the log object are checked apart, because they differ once entries are skipped or come before a
 * log exists. The last test uses object lifetime itself, as the XML log is written when the
 * options are destroyed.
 */
#include "options/custom_properties.h"
#include "options/tests/typed_options.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <future>
#include <thread>

using options::BuildPropertyList;
using options::EConvertMethod;
using options::TCustomProperties;
using options::TLogInfo;
using options::TLogKinds;
using options::TPropertyEntry;
using options::TypedOptions;

namespace {

class OptionsLog : public ::testing::Test {
protected:
    // The "logs" folder is not created here, so a test that only names this path also relies on
    // the options making the folder.
    QString logPath() const { return QString::fromStdString((dir / "logs" / "run.log").string()); }
    // The lines of the log file, each cut before its date for the kinds the
    // log writes itself: "warning|a.ost|odd".
    QStringList lines() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            // Splitting on the line feed leaves the carriage return of a CR LF ending on each
            // piece, and an empty piece after the last line; both are dropped here.
            QString line = QString::fromUtf8(raw).remove(u'\r');
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u'\t');
            // Only a line of exactly four tab-separated fields is rebuilt, as fields 0, 2 and 3
            // without quotes. Field 1 is left out so that expected values need not know it.
            // Template output has no tabs and passes through whole.
            out.append(fields.size() == 4
                           ? fields[0] + u'|' + QString(fields[2]).remove(u'"') + u'|' + QString(fields[3]).remove(u'"')
                           : line);
        }
        return out;
    }
    testing_support::TempDir dir;
};

TEST_F(OptionsLog, TemplatedSuccessOncePerDestination)
{
    TCustomProperties options;
    options.SetLogFileName(logPath());
    // For index 1 the parts become "001", "a" (the source up to its dot), the destination and
    // "2026". No macro named "none" is added, so it yields nothing and the blank before it stays
    // in front of the bar.
    options.setProperty("LogTemplate",
                        QStringLiteral("[file index:3] [source:*.] -> [destination] [convert date:yyyy] [none]|"));
    // The macros are set before AddLog because the template line is filled from the values they
    // hold at that moment. The text "done" is not part of the template and so is not in the file.
    const auto success = [&](const char* source, const char* destination, int index) {
        options.LogMacro().Add(QStringLiteral("source"), QString::fromUtf8(source));
        options.LogMacro().Add(QStringLiteral("destination"), QString::fromUtf8(destination));
        options.LogMacro().Add(QStringLiteral("file index"), index);
        options.LogMacro().Add(QStringLiteral("convert date"), QDateTime(QDate(2026, 12, 16), QTime(4, 0)));
        options.AddLog(TLogInfo::liSuccess, QString::fromUtf8(source), QStringLiteral("done"));
    };
    success("a.ost", "/out/all.pst", 1);
    // Same destination as the first entry, so this one adds no line and index 2 is absent from the
    // result.
    success("b.ost", "/out/all.pst", 2);
    success("c.ost", "/out/c.pst", 3);
    EXPECT_EQ(lines(), QStringList({QStringLiteral("001 a -> /out/all.pst 2026 |"),
                                    QStringLiteral("003 c -> /out/c.pst 2026 |")}));
    // The log counts the two successes it wrote, while the options count all three calls.
    EXPECT_EQ(options.Log()->Successes(), 2);
    EXPECT_EQ(options.LogInfoCount(TLogInfo::liSuccess), 3);
}

TEST_F(OptionsLog, OtherKindsStillReachTheFileWhileATemplateIsSet)
{
    TCustomProperties options;
    options.SetLogVerbosity(TLogKinds::lvDetail);
    options.SetLogFileName(logPath());
    options.setProperty("LogTemplate", QStringLiteral("[destination]"));
    options.AddLog(TLogInfo::liWarning, QStringLiteral("a.ost"), QStringLiteral("odd"));
    options.AddLog(TLogInfo::liMessage, QStringLiteral("a.ost"), QStringLiteral("note"));
    options.AddLog(TLogInfo::liError, QStringLiteral("a.ost"), QStringLiteral("bad"));
    EXPECT_EQ(lines(), QStringList({QStringLiteral("warning|a.ost|odd"), QStringLiteral("message|a.ost|note"),
                                    QStringLiteral("error|a.ost|bad")}));
    EXPECT_EQ(options.LogInfoCount(TLogInfo::liWarning), 1);
    // With a log file in use the error goes there and is not collected in Errors() as well.
    EXPECT_TRUE(options.Errors().isEmpty());
}

TEST_F(OptionsLog, WithoutLogFileErrorsAreCollected)
{
    TCustomProperties options;
    options.SetLogMode(TLogKinds::lmAppend);  // a log without a file writes nothing
    options.AddLog(TLogInfo::liError, QStringLiteral("a.pst"), QStringLiteral("failed"));
    options.AddLog(TLogInfo::liWarning, QStringLiteral("b.pst"), QStringLiteral("odd"));
    // Only the error is collected, as source, colon, message and a carriage return. The warning is
    // merely counted.
    EXPECT_EQ(options.Errors(), QStringLiteral("a.pst: failed\r"));
    EXPECT_EQ(options.LogInfoCount(TLogInfo::liWarning), 1);

    // Append mode set first stays in force: an existing log is kept.
    QDir().mkpath(QFileInfo(logPath()).path());
    QFile old(logPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier\r\n");
    old.close();
    options.SetLogFileName(logPath());
    EXPECT_EQ(options.GetLogMode(), TLogKinds::lmAppend);
    options.AddLog(TLogInfo::liError, QStringLiteral("c.pst"), QStringLiteral("bad"));
    options.SetLogFileName(logPath());  // the same name again does not restart the log
    // Two errors were added in this test, but the first came before the log existed, so the log
    // counts one. A restart by the second SetLogFileName would have reset this to zero.
    EXPECT_EQ(options.Log()->Errors(), 1);
    EXPECT_EQ(lines(), QStringList({QStringLiteral("earlier"), QStringLiteral("error|c.pst|bad")}));
    // An empty name drops the log object, and the mode then reads as overwrite although append was
    // set earlier.
    options.SetLogFileName(QString());
    EXPECT_EQ(options.Log(), nullptr);
    EXPECT_EQ(options.GetLogMode(), TLogKinds::lmOverwrite);
}

TEST_F(OptionsLog, LogFileThatCannotBeOpenedIsDropped)
{
    // A file where the log's folder should be: the folder cannot be made.
    QFile blocker(QString::fromStdString((dir / "logs").string()));
    // Opening for writing is what creates the file; it can be closed at once, since its mere
    // presence blocks the folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TCustomProperties options;
    try {
        options.SetLogFileName(logPath());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message must end in a blank and the full path, so the user can see which log failed.
        // The text before it is left open.
        EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(u' ' + logPath())) << e.what();
    }
    // A failed open must not leave a half-made log behind for later AddLog calls.
    EXPECT_EQ(options.Log(), nullptr);
}

TEST_F(OptionsLog, HandlerMayWaitForAnotherThreadThatLogs)
{
    TCustomProperties options;
    int calls = 0;
    options.OnLog = [&](TCustomProperties& sender, TLogInfo info, const QString&, const QString&) {
        ++calls;
        // The inner entry is a debug one and returns here. Without this check every nested call
        // would start another thread and the nesting would not end.
        if (info != TLogInfo::liMessage)
            return;
        // As a handler that hands the entry to the window's thread and waits:
        // that thread logs too, which must not block on the options' lock.
        std::thread other([&] { sender.AddLog(TLogInfo::liDebug, QString(), QStringLiteral("from the window")); });
        // The join also orders the two increments of the plain counter: the outer one comes before
        // the thread starts, the inner one before it ends.
        other.join();
    };
    // AddLog runs on its own thread so that the wait below can report a blocked call after ten
    // seconds.
    auto done = std::async(std::launch::async,
                           [&] { options.AddLog(TLogInfo::liMessage, QStringLiteral("x"), QStringLiteral("y")); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "AddLog deadlocked";
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(options.LogInfoCount(TLogInfo::liDebug), 1);
}

// The switch works one way: a name turns packing on, but an empty name neither turns it on at the
// start nor off again later.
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

// Without a log file the log mode and verbosity are hidden. Names match whole and in any letter
// case, so "logmodex" and the qualified "Missing.LogMode" stay visible.
TEST(CustomProperties, KeyVisibility)
{
    TCustomProperties options;
    const struct {
        const char* name;
        bool visible;
    } cases[] = {
        {"LOGMODE", false},
        {"logverbosity", false},
        {"logmodex", true},
        {"LogFileName", true},
        {"ProcessedFiles.SuccessFolder", true},
        {"Missing.LogMode", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(options.IsCmdKeyVisible(QString::fromUtf8(c.name)), c.visible);
    }
    testing_support::TempDir dir;
    options.SetLogFileName(QString::fromStdString((dir / "a.log").string()));
    // Once a log file is named, its mode matters and the key is shown.
    EXPECT_TRUE(options.IsKeyVisible(QStringLiteral("logmode")));
}

TEST(CustomProperties, WithoutConvertTypeNothingIsMultiPage)
{
    TCustomProperties options;
    EXPECT_TRUE(options.GetConvertTypeCmd().isEmpty());
    // Accepted without an exception even though this class has no convert type to set, and the
    // format still does not count as multi-page.
    options.SetConvertTypeStr("pdf");
    EXPECT_FALSE(options.IsMultiPageFormat());
    const struct {
        const char* page;
        bool shown;
    } pages[] = {
        {"Header", false}, {"footerimage", false}, {"HeaderText", true}, {"PDFOptions", true}, {"Start", true},
    };
    // The header and footer image pages are hidden in any letter case, but "HeaderText" shows that
    // a matching start is not enough.
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        EXPECT_EQ(options.ShowWizardPage(QString::fromUtf8(p.page)), p.shown);
    }
    QString seen;
    // Registered in upper case and called for "eml": the lookup ignores case, and the handler gets
    // the text as it was passed in.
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
    // Underscores and letter case are ignored, so "P_D_F" finds ctPDF. The destination's ending
    // then changes from pst to pdf.
    options.SetConvertTypeStr("P_D_F");
    EXPECT_EQ(options.kind, TypedOptions::ctPDF);
    EXPECT_EQ(options.GetConvertTypeCmd(), QByteArray("PDF"));
    EXPECT_EQ(options.Destination(), QStringLiteral("/out/a.pdf"));
    EXPECT_TRUE(options.IsMultiPageFormat());
    // "df" also ends the name ctPDF and "ctpdf" is all of it, yet both are refused: the text must
    // equal the part after the prefix. A refused value leaves the earlier kind in place.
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

namespace {

TEST(CustomProperties, XmlLogIsWrittenWhenTheOptionsEnd)
{
    testing_support::TempDir dir;
    const QString path = QString::fromStdString((dir / "run.xml").string());
    {
        TCustomProperties options;
        options.setProperty("XMLLogFileName", path);
        EXPECT_EQ(options.GetXMLLogFileName(), path);
        // Setting the name alone writes nothing; the file appears when the inner scope ends.
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml version=\"1.0\"?>"));

    // A log the options do not own is left to its owner.
    foundation::TXMLLog shared(nullptr);
    {
        TCustomProperties options;
        options.SetXMLLog(&shared);
        options.SetXMLLogFileName(QString::fromStdString((dir / "shared.xml").string()));
    }
    // The name was passed on to the shared log, which is declared outside the scope because it
    // must outlive the options that point to it.
    EXPECT_EQ(shared.FileName(), QString::fromStdString((dir / "shared.xml").string()));
}

}  // namespace
