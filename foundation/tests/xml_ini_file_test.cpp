/*
 * Tests the XML settings store against real files: what a save writes, when it declines to write,
 * and what is left after damage, rebinding or an interrupted save. A typical test binds a store to
 * a path in a temporary folder, opens a key, writes values, flushes, and then reads the file back
 * as bytes or through the parser. The flush and open helpers separate a call's status from its yes
 * or no answer. The last two tests fork a child that saves while the parent kills it or a file
 * size limit stops it, then inspect the file from the parent.
 */
#include "foundation/tests/test_files.h"
#include "foundation/xml/xml_ini_store.h"
#include "foundation/xml/xml_node_wrap.h"
#include "foundation/xml/xml_parser.h"
#include "testing/test_data.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace foundation;
using testing_support::TempDir;
using namespace foundation::testfiles;

namespace {

// Returns whether something was written. A save that cannot be made still has an ok status, so
// callers must look at this result.
bool flush(const IXMLIniPtr& ini)
{
    bool written = false;
    EXPECT_TRUE(ini->Flush(written).ok()) << "Flush never fails";
    return written;
}

// Returns whether the key is now open. A key that is not found gives false with an ok status.
bool open(const IXMLIniPtr& ini, const QString& path, bool create)
{
    bool opened = false;
    EXPECT_TRUE(ini->OpenKey(path, create, opened).ok());
    return opened;
}

// Collects what is logged while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The list is shared by all captures, so messages of an earlier one are cleared first.
        s_messages.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_messages.join(QLatin1Char('\n')); }

private:
    // Messages are stored and not passed on, so nothing reaches the previous handler while a
    // capture lives.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_messages << message; }
    // Static because Qt takes a plain function pointer, which cannot carry an object. Two captures
    // alive at once would mix their messages.
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// In a forked child: the store of the file with the Options key open.
IXMLIniPtr childStore(const QString& fileName)
{
    // No gtest checks here: a failure recorded in the child's own memory would not reach the
    // parent.
    IXMLIniPtr ini = TXMLIni::Create(fileName);
    bool opened = false;
    (void)ini->OpenKey(QStringLiteral("Options"), true, opened);
    return ini;
}

}  // namespace

TEST(XmlIniFile, NewFileGetsTheFileFormAndItsFolder)
{
    TempDir dir;
    // Neither folder exists yet, so Flush has to create both.
    const QString fileName = q(dir / "Fennick" / "TarvelConverter" / "desktop.xml");
    IXMLIniPtr ini = TXMLIni::Create(fileName);
    EXPECT_FALSE(open(ini, QStringLiteral("Desktop"), false));
    EXPECT_TRUE(open(ini, QStringLiteral("Desktop"), true));
    ASSERT_TRUE(ini->WriteString(QStringLiteral("Rect"), QStringLiteral("[1,2,3,4]")).ok());
    ASSERT_TRUE(open(ini, QStringLiteral("Desktop\\Properties"), true));
    ASSERT_TRUE(ini->WriteBool(QStringLiteral("Maximize"), false).ok());
    ASSERT_TRUE(flush(ini));
    // Compared byte by byte: CRLF line ends, top keys indented by two spaces, a space before the
    // closing bracket, and booleans written as words.
    EXPECT_EQ(readAll(fileName), QByteArray("<?xml version=\"1.0\"?>\r\n"
                                            "<!-- created by Fennick XML package -->\r\n"
                                            "  <Desktop Rect=\"[1,2,3,4]\" >\r\n"
                                            "    <Properties Maximize=\"False\" />\r\n"
                                            "  </Desktop>\r\n"));

    IXMLIniPtr again = TXMLIni::Create(fileName);
    ASSERT_TRUE(open(again, QStringLiteral("DESKTOP"), false));
    QRect rect;
    ASSERT_TRUE(again->ReadRect(QStringLiteral("rect"), {}, rect).ok());
    EXPECT_EQ(rect, QRect(QPoint(1, 2), QSize(2, 2))) << "right and bottom are edges";
    // Nothing was changed through this store, yet Flush still writes and reports true.
    EXPECT_TRUE(flush(again));
    EXPECT_EQ(QDir(q(dir / "Fennick" / "TarvelConverter")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("desktop.xml")})
        << "no temporary file is left behind";
}

TEST(XmlIniFile, WhatFlushWritesAndWhatItDoesNot)
{
    TempDir dir;
    const QString fileName = q(dir / "s.xml");
    IXMLIniPtr readOnly = TXMLIni::Create(fileName);
    ASSERT_TRUE(readOnly->SetReadOnly(true).ok());
    EXPECT_FALSE(flush(readOnly));
    EXPECT_FALSE(QFile::exists(fileName));
    // A store bound to no file, like the one over a caller's node below, has nowhere to save;
    // Flush answers false without an error.
    EXPECT_FALSE(flush(TXMLIni::Create()));
    TxmlNode tree;
    EXPECT_FALSE(flush(TXMLIni::CreateOverNode(tree)));

    // A folder that cannot be made: Flush says so through its result.
    writeAll(q(dir / "plainfile"), "x");
    // The parent of the wanted path is an ordinary file, so no folder can be made there.
    EXPECT_FALSE(flush(TXMLIni::Create(q(dir / "plainfile" / "s.xml"))));

    // An empty name binds nothing and leaves no tree to open keys in.
    IXMLIniPtr unbound = TXMLIni::Create(QString());
    bool opened = true;
    EXPECT_FALSE(unbound->OpenKey(QStringLiteral("A"), true, opened).ok());
    EXPECT_FALSE(flush(unbound));
}

TEST(XmlIniFile, NameWithoutFolderPartIsSavedInTheCurrentFolder)
{
    TempDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(q(dir.path())));
    IXMLIniPtr ini = TXMLIni::Create(QStringLiteral("plain.xml"));
    EXPECT_TRUE(open(ini, QStringLiteral("K"), true));
    const bool written = flush(ini);
    // The current folder belongs to the whole process, so it is put back before the temporary
    // folder goes away and other tests run.
    QDir::setCurrent(previous);
    EXPECT_TRUE(written);
    EXPECT_TRUE(QFile::exists(q(dir / "plain.xml")));
}

TEST(XmlIniFile, DamagedFileIsKeptBesideTheNewOne)
{
    TempDir dir;
    const QString fileName = q(dir / "desktop.xml");
    // The text breaks off inside the Options element, after a complete Desktop element.
    const QByteArray damaged =
        "<?xml version=\"1.0\"?>\r\n<!-- created by Fennick XML package -->\r\n"
        "  <Desktop Rect=\"[1,2,3,4]\" />\r\n  <Options Lang=\"de\" Log";
    writeAll(fileName, damaged);
    // Must be in place before Create, because the damage is logged while the file is loaded.
    LogCapture log;
    IXMLIniPtr ini = TXMLIni::Create(fileName);
    EXPECT_TRUE(log.text().contains(QStringLiteral("damaged")));
    ASSERT_TRUE(open(ini, QStringLiteral("Desktop"), false)) << "what could be read is there";
    ASSERT_TRUE(ini->WriteString(QStringLiteral("Rect"), QStringLiteral("[5,6,7,8]")).ok());
    ASSERT_TRUE(flush(ini));
    EXPECT_EQ(readAll(fileName + QStringLiteral(".bak")), damaged);
    EXPECT_TRUE(log.text().contains(QStringLiteral(".bak")));
    EXPECT_TRUE(readAll(fileName).contains("[5,6,7,8]"));

    // Later saves leave the copy of the damaged file alone.
    ASSERT_TRUE(ini->WriteString(QStringLiteral("Rect"), QStringLiteral("[9,9,9,9]")).ok());
    ASSERT_TRUE(flush(ini));
    // A second backup at this point would have replaced the damaged bytes with the already
    // repaired file.
    EXPECT_EQ(readAll(fileName + QStringLiteral(".bak")), damaged);
    TxmlParser parser;
    parser.LoadFromFile(fileName);
    EXPECT_FALSE(parser.Damaged());
}

TEST(XmlIniFile, UnreadableFileFailsTheBinding)
{
    TempDir dir;
    QDir().mkpath(q(dir / "folder.xml"));  // exists, but is no file
    // Create has no status to return, so it throws, while SetFileName on an existing store reports
    // the same problem through its status.
    EXPECT_THROW(TXMLIni::Create(q(dir / "folder.xml")), Error);
    IXMLIniPtr ini = TXMLIni::Create();
    EXPECT_FALSE(ini->SetFileName(q(dir / "folder.xml")).ok());
}

TEST(XmlIniFile, RebindingFlushesTheOldFileFirst)
{
    TempDir dir;
    const QString first = q(dir / "first.xml");
    const QString second = q(dir / "second.xml");
    writeAll(second, "<Other v=\"2\"/>");
    IXMLIniPtr ini = TXMLIni::Create(first);
    ASSERT_TRUE(open(ini, QStringLiteral("Mine"), true));
    // There is no explicit Flush before this call; the new key reaches the first file through the
    // rebinding alone.
    ASSERT_TRUE(ini->SetFileName(second).ok());
    EXPECT_TRUE(readAll(first).contains("<Mine />"));
    EXPECT_TRUE(open(ini, QStringLiteral("Other"), false));
    EXPECT_FALSE(open(ini, QStringLiteral("Mine"), false));
    ASSERT_TRUE(open(ini, QStringLiteral("Other"), false));
    ASSERT_TRUE(ini->WriteString(QStringLiteral("v"), QStringLiteral("3")).ok());
    // Reads second.xml again, which still holds 2 because the 3 was not flushed.
    ASSERT_TRUE(ini->Reload().ok());
    ASSERT_TRUE(open(ini, QStringLiteral("Other"), false));
    QString value;
    ASSERT_TRUE(ini->ReadString(QStringLiteral("v"), {}, value).ok());
    EXPECT_EQ(value, QStringLiteral("2")) << "unflushed changes are dropped by Reload";
}

TEST(XmlIniFile, StreamStoreFlushesAtTheStreamPosition)
{
    QByteArray bytes = "<K v=\"1\"/>";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // Loading leaves the buffer's position behind the ten bytes it read, so the later Flush
    // appends a whole document there instead of overwriting the old one.
    IXMLIniPtr ini = TXMLIni::CreateFromStream(buffer);
    ASSERT_TRUE(open(ini, QStringLiteral("K"), false));
    ASSERT_TRUE(ini->WriteInteger(QStringLiteral("v"), 2).ok());
    EXPECT_TRUE(flush(ini));
    EXPECT_TRUE(bytes.startsWith("<K v=\"1\"/><?xml"));
    EXPECT_TRUE(bytes.endsWith("  <K v=\"2\" />\r\n"));
}

TEST(XmlIniOwnership, SecondViewOutlivesTheFirstAndForeignTreesFailCleanly)
{
    IXMLIniPtr first = TXMLIni::Create();
    ASSERT_TRUE(open(first, QStringLiteral("K"), true));
    IXMLIniPtr second = TXMLIni::Create(first);
    IXMLNodePtr root;
    ASSERT_TRUE(first->GetRoot(root).ok());
    first.reset();
    // The second view never opened a key itself, so it also took over the key the first one had
    // open.
    ASSERT_TRUE(second->WriteString(QStringLiteral("v"), QStringLiteral("1")).ok()) << "the second view keeps the tree";
    EXPECT_EQ(root->Count(), 1);

    auto tree = std::make_unique<TxmlNode>();
    // The store does not own this tree; the test does, and may destroy it while the store and key
    // still refer to it.
    IXMLIniPtr over = TXMLIni::CreateOverNode(*tree);
    ASSERT_TRUE(open(over, QStringLiteral("K"), true));
    IXMLNodePtr key;
    ASSERT_TRUE(over->GetKeyNode(key).ok());
    // From here on the store must report errors through its status, and the node wrapper, which
    // returns plain values, must throw.
    tree.reset();
    bool opened = true;
    EXPECT_FALSE(over->OpenKey(QStringLiteral("K"), true, opened).ok());
    EXPECT_FALSE(over->WriteString(QStringLiteral("v"), QStringLiteral("1")).ok());
    EXPECT_THROW(key->GetName(), Error);
}

TEST(XmlIniFile, SettingsFileSurvivesAProcessKilledWhileSaving)
{
    TempDir dir;
    const QString fileName = q(dir / "registry.xml");
    // Small saves in a tight loop: most of the child's time goes to replacing
    // the file, so the kill often lands in the middle of it.
    const int length = 2000;
    // Each value is one letter repeated, so a mixture of two saves would show up as a count below
    // 2000.
    auto valueOf = [&](char c) { return QString(length, QLatin1Char(c)); };
    {
        // The scope ends this store before the first fork, leaving a complete file with A as the
        // starting point.
        IXMLIniPtr ini = TXMLIni::Create(fileName);
        ASSERT_TRUE(open(ini, QStringLiteral("Options"), true));
        ASSERT_TRUE(ini->WriteString(QStringLiteral("Data"), valueOf('A')).ok());
        ASSERT_TRUE(flush(ini));
    }
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            IXMLIniPtr ini = childStore(fileName);
            // Runs until the parent kills it, so the child never goes on into the parent's checks.
            for (int i = 0;; ++i) {
                (void)ini->WriteString(QStringLiteral("Data"), valueOf("BCDE"[i % 4]));
                bool written = false;
                (void)ini->Flush(written);
            }
        }
        // The wait varies by round from 5 to just under 25 ms: round 0 waits 5000 microseconds,
        // round 1 waits 12919, and round 3 waits 5000 + 23757 % 20000 = 8757.
        usleep(static_cast<useconds_t>(5000 + round * 7919 % 20000));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that the file cannot change while it is
        // examined.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        TxmlParser parser;
        parser.LoadFromFile(fileName);
        ASSERT_FALSE(parser.Damaged()) << "the file is whole";
        const TxmlNode* options = parser.Root()->FindNode(QStringLiteral("Options"));
        ASSERT_NE(options, nullptr);
        const QString data = options->GetValues(QStringLiteral("Data"));
        ASSERT_EQ(data.size(), length);
        EXPECT_EQ(data.count(data.front()), length) << "one value, whole";
    }
}

// The file size limit stops the save half-way, as a full disk does: with the
// default action the process is killed by SIGXFSZ in the middle of writing,
// with the signal ignored the write fails. Either way the old file stays whole.
TEST(XmlIniFile, SaveStoppedHalfWayLeavesTheOldFile)
{
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "write fails");
        TempDir dir;
        const QString fileName = q(dir / "registry.xml");
        {
            IXMLIniPtr ini = TXMLIni::Create(fileName);
            ASSERT_TRUE(open(ini, QStringLiteral("Options"), true));
            ASSERT_TRUE(ini->WriteString(QStringLiteral("Data"), QStringLiteral("old")).ok());
            ASSERT_TRUE(flush(ini));
        }
        const QByteArray before = readAll(fileName);
        // The limit is set after the fork, so it binds the child and leaves the parent free to
        // write.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            IXMLIniPtr ini = childStore(fileName);
            (void)ini->WriteString(QStringLiteral("Data"), QString(200000, QLatin1Char('n')));
            if (!killed)
                signal(SIGXFSZ, SIG_IGN);
            // The value has 200000 characters, so the save passes the limit of 100000 bytes
            // part-way through.
            const rlimit limit{100000, 100000};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Starts as true, so exit code 0 proves that Flush itself set it to false.
            bool written = true;
            (void)ini->Flush(written);
            // Leaves at once, without running the parent's copied destructors or the test runner's
            // exit code in the child.
            _exit(written ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (killed)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Flush reports that nothing was written";
        EXPECT_EQ(readAll(fileName), before);
    }
}
