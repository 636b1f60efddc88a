/*
 * Checks that the XML log leaves the disk alone until the log object is destroyed. Each test keeps
 * the log in an inner scope, so the closing brace does the write, and then looks from outside at
 * what that left behind: the bytes of the file, or a Qt warning when the path cannot be created.
 */
#include "foundation/log/xml_log.h"
#include "foundation/tests/test_files.h"
#include "testing/test_data.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace foundation;
using testing_support::TempDir;
using namespace foundation::testfiles;

TEST(XmlLog, OpenedLogWritesTheHeaderOnlyWhenItEnds)
{
    TempDir dir;
    const QString fileName = q(dir / "log" / "run.xml");
    {
        TXMLLog never;
        never.AddSource(QStringLiteral("a.ost"), QString());
    }
    {
        TXMLLog log;
        log.Open(fileName, TLogMode::lmAppend);
        EXPECT_TRUE(log.IsOpen());
        EXPECT_EQ(log.AddSource(QStringLiteral("/in/A.OST"), QString()), log.XML());
        EXPECT_EQ(log.AddDestination(QStringLiteral("/out/a.pst")), log.XML());
        EXPECT_EQ(log.AddInfo(QStringLiteral("x")), nullptr);
        EXPECT_EQ(log.CurrentSource(), nullptr);
        EXPECT_FALSE(QFile::exists(fileName));
    }
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<?xml version=\"1.0\"?>\r\n<!-- created by Fennick XML package -->\r\n"));
    EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::Files), QStringList()) << "a log never opened writes nothing";
}

TEST(XmlLog, FailedWriteAtTheEndIsReportedNotThrown)
{
    TempDir dir;
    {
        QFile blocker(q(dir / "file"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // A message handler is a plain function pointer, so the lambda cannot capture, and a static is
    // reachable without capturing. It is cleared because it keeps its text when the test runs
    // again in one process.
    static QString warning;
    warning.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { warning = m; });
    {
        TXMLLog log;
        log.Open(q(dir / "file" / "run.xml"), TLogMode::lmOverwrite);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warning.contains(QStringLiteral("could not be written")));
}
