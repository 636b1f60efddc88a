/*
 * Tests the text log from outside: a test adds entries through TxLogFile, reads the file back and
 * checks the bytes, the lines and the counters. A line holds the kind, the time, a file and a
 * message, separated by tabs and ended by CR LF. Writing and counting are separate, so an entry
 * may be counted although verbosity or an unusable file keeps it from being written. SetFilename
 * checks the target and restarts the counters, while the file itself is created or replaced only
 * when the first line is logged. Console output is captured by swapping the process's standard
 * handle for a file.
 */
#include "foundation/log/text_log.h"
#include "foundation/tests/test_files.h"
#include "platform/system/file_name_bytes.h"
#include "testing/test_data.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <latch>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace foundation;
using testing_support::TempDir;
using namespace foundation::testfiles;

namespace {

// Sends one of the standard handles to a file while it lives.
class Redirect {
public:
    // Keeps a duplicate of the old handle, which the destructor needs to put it back.
    Redirect(int fd, const QString& fileName) : m_fd(fd), m_saved(dup(fd))
    {
        // Text still buffered belongs to the old target, so it has to leave before the handle is
        // switched.
        std::fflush(nullptr);
        const int target = ::open(sys::EncodeFileName(fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // fd now refers to the file by itself, so the extra descriptor can be closed.
        dup2(target, fd);
        ::close(target);
    }
    ~Redirect()
    {
        // Flushed before the switch back, so buffered text still reaches the file.
        std::fflush(nullptr);
        dup2(m_saved, m_fd);
        ::close(m_saved);
    }

private:
    int m_fd;
    int m_saved;
};

// The text fields may hold quotes but no tab, CR or LF, so three tabs always separate four fields.
// There is no debug kind in the list.
const QRegularExpression
    kLine(QStringLiteral("^(error|message|success|warning)\t[^\t\r\n]+\t\"[^\t\r\n]*\"\t\"[^\t\r\n]*\"$"));

// Since each line ends in CR LF, the split leaves one empty piece at the end, which is dropped:
// "a\r\nb\r\n" gives "a", "b" and "". An empty file gives an empty list.
QStringList lines(const QByteArray& bytes)
{
    EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
    QStringList result = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    result.removeLast();
    return result;
}

}  // namespace

TEST(TextLog, LineForm)
{
    TempDir dir;
    const QString fileName = q(dir / "run.log");
    TxLogFile log(fileName);
    log.Add(TLogInfo::liError, QStringLiteral("/in/a \"b\".ost"), QStringLiteral("broken"));
    const QStringList written = lines(readAll(fileName));
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(kLine.match(written[0]).hasMatch()) << written[0].toStdString();
    EXPECT_TRUE(written[0].endsWith(QStringLiteral("\t\"/in/a \"b\".ost\"\t\"broken\""))) << "quotes are not escaped";
    // The file must not start with a UTF-8 byte order mark.
    EXPECT_FALSE(readAll(fileName).startsWith("\xEF\xBB\xBF"));
}

TEST(TextLog, TabsAndLineBreaksCannotForgeFieldsOrLines)
{
    TempDir dir;
    const QString fileName = q(dir / "run.log");
    TxLogFile log(fileName);
    log.Add(TLogInfo::liWarning, QStringLiteral("a\tb.ost"),
            QStringLiteral("one\r\nerror\t1.1.2026\t\"x\"\t\"forged\"\u2028end"));
    const QStringList written = lines(readAll(fileName));
    ASSERT_EQ(written.size(), 1);
    // Just the three separators are left. Each tab, CR, LF and U+2028 in the input turned into one
    // space, so the CR LF after "one" shows as two.
    EXPECT_EQ(written[0].count(QLatin1Char('\t')), 3);
    EXPECT_TRUE(written[0].endsWith(QStringLiteral("\"a b.ost\"\t\"one  error 1.1.2026 \"x\" \"forged\" end\"")));
    log.AddRaw(QStringLiteral("raw\ttext"));
    EXPECT_TRUE(readAll(fileName).endsWith("raw\ttext\r\n")) << "raw lines are the caller's";
}

TEST(TextLog, DateAndTimeFollowTheLocale)
{
    // A default QLocale is a copy of the current default. It is put back before the checks because
    // the setting holds for the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString evening = logDateTimeText(QDateTime(QDate(2026, 12, 14), QTime(18, 3, 12)));
    // At exactly midnight the time is left out and only the date remains.
    const QString midnight = logDateTimeText(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    QLocale::setDefault(previous);
    EXPECT_EQ(evening, QStringLiteral("14.12.26 18:03:12"));
    EXPECT_EQ(midnight, QStringLiteral("14.12.26"));
}

TEST(TextLog, VerbosityAndCounters)
{
    struct Case {
        TLogVerbosity verbosity;
        const char* written;  // first letters of the kinds written
    };
    // lvError writes errors and warnings; lvDetail adds messages and successes. Debug entries are
    // written at neither level.
    for (const Case& c : {Case{TLogVerbosity::lvError, "ew"}, Case{TLogVerbosity::lvDetail, "emsw"}}) {
        SCOPED_TRACE(c.written);
        TempDir dir;
        const QString fileName = q(dir / "run.log");
        TxLogFile log;
        log.SetVerbosity(c.verbosity);
        log.SetFilename(fileName);
        for (TLogInfo info :
             {TLogInfo::liError, TLogInfo::liMessage, TLogInfo::liSuccess, TLogInfo::liWarning, TLogInfo::liDebug})
            log.Add(info, QStringLiteral("f"), QStringLiteral("m"));
        QString kinds;
        // The four written kinds begin with different letters, so the first letters show both
        // which were written and in what order.
        for (const QString& line : lines(readAll(fileName)))
            kinds += line.front();
        EXPECT_EQ(kinds, QString::fromUtf8(c.written));
        for (TLogInfo info :
             {TLogInfo::liError, TLogInfo::liMessage, TLogInfo::liSuccess, TLogInfo::liWarning, TLogInfo::liDebug})
            EXPECT_EQ(log.Summary(info), 1) << "every kind is counted";
        // Raises the counter without writing a line: one from Add plus this one makes 2.
        log.IncSummary(TLogInfo::liError);
        EXPECT_EQ(log.Errors(), 2);
        // Even setting the same name again counts as a new start.
        log.SetFilename(fileName);
        EXPECT_EQ(log.Errors() + log.Successes() + log.Warnings(), 0) << "a new name restarts the counters";
    }
}

TEST(TextLog, SuccessForTheSameFileIsCountedOnce)
{
    TempDir dir;
    const QString fileName = q(dir / "run.log");
    TxLogFile log;
    log.SetVerbosity(TLogVerbosity::lvDetail);
    log.SetFilename(fileName);
    // Only a success for the same file as the success just before it is dropped. The second "a"
    // goes, but the last one counts because "b" came between, which leaves 3.
    for (const char* file : {"a", "a", "b", "a"})
        log.Add(TLogInfo::liSuccess, QString::fromUtf8(file), QStringLiteral("done"));
    EXPECT_EQ(log.Successes(), 3);
    EXPECT_EQ(lines(readAll(fileName)).size(), 3);
    // An error does not change which file had the last success. That is still "a", so the success
    // below is a repeat and the counter stays at 3.
    log.Add(TLogInfo::liError, QStringLiteral("a"), QStringLiteral("x"));
    log.Add(TLogInfo::liSuccess, QStringLiteral("a"), QStringLiteral("done"));
    EXPECT_EQ(log.Successes(), 3) << "other kinds between do not matter";
}

TEST(TextLog, OverwriteReplacesTheOldLogAtTheFirstLineAndAppendKeepsIt)
{
    TempDir dir;
    const QString fileName = q(dir / "run.log");
    {
        // The inner block closes this file before a log opens it.
        QFile old(fileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old line\r\n");
    }
    {
        TxLogFile append;
        append.SetMode(TLogMode::lmAppend);
        append.SetFilename(fileName);
        append.Add(TLogInfo::liError, QStringLiteral("f"), QStringLiteral("new"));
        const QStringList written = lines(readAll(fileName));
        ASSERT_EQ(written.size(), 2);
        EXPECT_EQ(written[0], QStringLiteral("old line"));
    }
    {
        // No mode is set here, so this also shows that replacing the file is the default.
        TxLogFile overwrite(fileName);
        EXPECT_EQ(lines(readAll(fileName)).size(), 2) << "a run that logs nothing leaves the file as it was";
        overwrite.Add(TLogInfo::liError, QStringLiteral("f"), QStringLiteral("first"));
        // Only the first line replaces the old content; this one is added behind it.
        overwrite.Add(TLogInfo::liError, QStringLiteral("f"), QStringLiteral("second"));
        const QStringList written = lines(readAll(fileName));
        ASSERT_EQ(written.size(), 2);
        EXPECT_TRUE(written[0].endsWith(QStringLiteral("\"first\"")));
    }
    const QString fresh = q(dir / "new.log");
    TxLogFile unused(fresh);
    EXPECT_FALSE(QFile::exists(fresh)) << "a new name gets no file while nothing is logged";
}

// A name the user gives may lead anywhere; only a regular file is a log, and
// whatever else is there is left alone (never deleted, never written).
TEST(TextLog, RefusesNamesThatAreNoRegularFile)
{
    TempDir dir;
    const QString fifo = q(dir / "pipe");
    // Opening a pipe for writing blocks until a reader comes, and there is none here, so the log
    // has to turn the name down without a plain blocking open.
    ASSERT_EQ(mkfifo(sys::EncodeFileName(fifo).constData(), 0600), 0);
    const QString folder = q(dir / "folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = q(dir / "link");
    // The link leads to the pipe, so what counts is the kind of its target.
    ASSERT_TRUE(QFile::link(fifo, link));
    for (const QString& name : {fifo, folder, link}) {
        SCOPED_TRACE(name.toStdString());
        QStringList reported;
        TxLogFile log;
        log.SetErrorReporter([&](const QString& message) { reported << message; });
        log.SetFilename(name);
        // The refusal comes once, already from SetFilename, before any line is logged.
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].contains(QStringLiteral("not a regular file"))) << reported[0].toStdString();
        log.Add(TLogInfo::liError, QStringLiteral("f"), QStringLiteral("nowhere"));  // must not block on the pipe
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_TRUE(QFileInfo(name).exists() || QFileInfo(name).isSymLink());
    }
    // The pipe must still be a pipe, not have been replaced by a regular log file.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(TextLog, ConsoleNamesWriteToTheStandardHandles)
{
    TempDir dir;
    const QString captured = q(dir / "stderr.txt");
    {
        // Declared before the log, so it is destroyed after it: the log is gone by the time handle
        // 2 is put back.
        const Redirect redirect(2, captured);
        TxLogFile log(QStringLiteral("STDERR"));
        log.Add(TLogInfo::liError, QStringLiteral("f"), QStringLiteral("to the console"));
    }
    EXPECT_TRUE(readAll(captured).endsWith("\"to the console\"\r\n"));
    // The console name must not be taken as a file name in the current folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("STDERR")));
    EXPECT_GE(fcntl(2, F_GETFD), 0) << "the handle stays open";
}

TEST(TextLog, UnwritableLogIsReportedOnStandardErrorAndStillCounts)
{
    TempDir dir;
    {
        // A regular file stands where the log needs a folder, so creating that folder has to fail.
        QFile blocker(q(dir / "file"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString captured = q(dir / "stderr.txt");
    TxLogFile log;
    {
        // No reporter is set on this log, so the message goes to standard error. The block ends
        // before the captured file is read.
        const Redirect redirect(2, captured);
        log.SetFilename(q(dir / "file" / "run.log"));
    }
    EXPECT_TRUE(readAll(captured).contains("Cannot create folder")) << readAll(captured).toStdString();
    log.Add(TLogInfo::liError, QStringLiteral("f"), QStringLiteral("lost"));
    EXPECT_EQ(log.Errors(), 1);

    QStringList reported;
    TxLogFile quiet;
    quiet.SetErrorReporter([&](const QString& message) { reported << message; });
    // The current folder belongs to the whole process, so it is put back before the checks, after
    // the relative name has been used.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(q(dir.path())));
    quiet.SetFilename(QStringLiteral("plain.log"));
    quiet.Add(TLogInfo::liError, QStringLiteral("f"), QStringLiteral("kept"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(reported.isEmpty()) << "a name without folder part needs no folder";
    EXPECT_EQ(lines(readAll(q(dir / "plain.log"))).size(), 1);
}

TEST(TextLog, ConcurrentWritersNeitherInterleaveNorLoseCounts)
{
    TempDir dir;
    const QString fileName = q(dir / "run.log");
    TxLogFile log(fileName);
    const int threads = 8;
    const int perThread = 200;
    // Holds every thread until all eight have arrived; otherwise the first could be done before
    // the last starts and nothing would overlap.
    std::latch start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it. The log and the latch are
        // shared by reference, which holds because the threads are joined before either goes away.
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            // Many short increments make a lost update likely to show if the counter were not
            // raised atomically: the total has to be exactly 8 * 100000 = 800000.
            for (int i = 0; i < 100000; ++i)
                log.IncSummary(TLogInfo::liMessage);
            for (int i = 0; i < perThread; ++i) {
                log.Add(i % 2 ? TLogInfo::liError : TLogInfo::liWarning, QStringLiteral("file %1").arg(t),
                        QStringLiteral("message %1 of thread %2 with some length to it").arg(i).arg(t));
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Each thread adds 100 errors and 100 warnings, 8 * 200 = 1600 in all. Both kinds are written
    // at the default verbosity, so the file must have the same number of lines.
    EXPECT_EQ(log.Errors() + log.Warnings(), threads * perThread);
    EXPECT_EQ(log.Summary(TLogInfo::liMessage), threads * 100000);
    const QStringList written = lines(readAll(fileName));
    ASSERT_EQ(written.size(), threads * perThread);
    // Two entries mixed into one line would break the tabs or quotes that the pattern asks for.
    for (const QString& line : written)
        ASSERT_TRUE(kLine.match(line).hasMatch()) << line.toStdString();
}
