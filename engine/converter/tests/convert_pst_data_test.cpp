// Every real OST, every shared PST and the stores the test writes for what
// no shared store holds, converted through the real writer into a new PST;
// both read back by libpff's pffexport and compared item by item, and the
// result checked by pstcheck and readpst.
#include "engine/converter/tarvel_converter.h"

#include "engine/converter/tests/store_comparison.h"
#include "engine/options/tarvel_properties.h"
#include "engine/ost/pst_folder.h"
#include "engine/writer/tests/writer_fakes.h"
#include "platform/ipc/socket_channel.h"
#include "testing/child_process.h"
#include "testing/core_application.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

using testing_support::ensureApplication;

// Where a source comes from: the real OSTs, the shared PSTs, and stores the
// test writes itself with the project's writer, for what no shared store
// holds.
enum class Origin { RealOst, SharedPst, Written };

struct Source {
    Origin origin = Origin::SharedPst;
    std::string name;
    void (*write)(const fs::path& file) = nullptr;  // a written one's
};

void PrintTo(const Source& source, std::ostream* out)
{
    *out << source.name;
}

const char* const kRealOsts[] = {"pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"};

// Contacts whose picture is an attachment ContactPicture.jpg flagged as the
// contact's photo, as Outlook keeps it: one with the picture alone, one with
// a file beside it.
void writeContactsWithPictures(const fs::path& file)
{
    TPSTImport writer(QString::fromStdString(file.string()));
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a46494600") + writer_test::patternBytes(900, 7);
    const QString avatar = QStringLiteral("Avatar=") + QString::fromLatin1(jpeg.toBase64()) + QStringLiteral("\r\n");
    writer.AddContact(nullptr, QStringLiteral("DisplayName=Ann Picture\r\nEMailAddress1=ann@example.com\r\n") + avatar,
                      nullptr, nullptr);
    writer_test::AttachmentList card;
    card.list.append(
        std::make_shared<writer_test::BufferAttachment>(QStringLiteral("card.txt"), writer_test::patternBytes(300, 8)));
    writer.AddContact(nullptr, QStringLiteral("DisplayName=Bob Picture\r\n") + avatar, &card, nullptr);
    writer.Close();
}

const Source kWrittenStores[] = {{Origin::Written, "written_contacts_with_pictures.pst", writeContactsWithPictures}};

// The source's file: a written one is made in `dir`.
fs::path sourceFile(const Source& source, const fs::path& dir)
{
    switch (source.origin) {
    case Origin::RealOst:
        return testing_support::requireOstFile(source.name);
    case Origin::SharedPst:
        return testing_support::requireSharedFile(source.name);
    case Origin::Written:
        break;
    }
    const fs::path file = dir / source.name;
    source.write(file);
    return file;
}

// The table: the real OSTs by name, the shared PSTs as the folder lists them
// (a missing file fails below, in EveryTestFileIsThere or in the case), then
// the written stores.
std::vector<Source> sources()
{
    std::vector<Source> list;
    for (const char* name : kRealOsts)
        list.push_back({Origin::RealOst, name});
    std::vector<std::string> psts;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(testing_support::sharedTestData(), ec))
        if (entry.path().extension() == ".pst")
            psts.push_back(entry.path().filename().string());
    std::sort(psts.begin(), psts.end());
    for (const std::string& name : psts)
        list.push_back({Origin::SharedPst, name});
    list.insert(list.end(), std::begin(kWrittenStores), std::end(kWrittenStores));
    return list;
}

std::string sourceCaseName(const ::testing::TestParamInfo<Source>& info)
{
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

void checkReaders(const fs::path& destination)
{
    EXPECT_EQ(writer_test::readerFailures(destination), "");
}

class ConvertStore : public ::testing::TestWithParam<Source> {};

TEST_P(ConvertStore, EveryItemSurvivesAndTheReadersAcceptTheResult)
{
    ensureApplication();
    testing_support::TempDir dir;
    const fs::path source = sourceFile(GetParam(), dir.path());
    ASSERT_FALSE(source.empty());
    const fs::path destination = dir / "converted.pst";

    TTarvelProperties options;
    options.SetOSTFileName(QString::fromStdString(source.string()));
    options.SetDestination(QString::fromStdString(destination.string()));
    TTarvelConverter converter(&options, [](const QString& path) { return std::make_unique<TPSTImport>(path); });
    try {
        ASSERT_TRUE(converter.Execute());
    } catch (const std::exception& e) {
        FAIL() << "the conversion failed: " << e.what();
    }
    EXPECT_EQ(converter.ItemErrors(), 0);

    fs::create_directories(dir / "before");
    fs::create_directories(dir / "after");
    const converter_test::ExportTree before = ost_test::readExport(ost_test::runPffExport(source, dir / "before"));
    const converter_test::ExportTree after = ost_test::readExport(ost_test::runPffExport(destination, dir / "after"));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());

    TPSTFolder& root = *options.OST()->Root();
    const converter_test::ConvertedTree expected = converter_test::expectedFolders(root, before);
    QStringList topNames;
    for (int i = 0; i < root.FolderCount(); ++i)
        topNames.append(root.GetFolder(i)->Name());
    const QString destinationTop = converter_test::exportTopOf(after, topNames);
    const QStringList differences = converter_test::storeDifferences(before, expected, after, destinationTop);
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " differences:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();

    checkReaders(destination);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ConvertStore, ::testing::ValuesIn(sources()), sourceCaseName);

TEST(ConvertStoreFiles, EveryTestFileIsThere)
{
    EXPECT_EQ(testing_support::realOstFiles().size(), std::size(kRealOsts));
    EXPECT_FALSE(testing_support::sharedPstFiles().empty());
}

}  // namespace

// The import server's road from the command line: the same source converted
// by `tarvel` in process and, with MAPI declared 32-bit, through halvex. Both
// runs end alike and write the same store.
namespace {

// Values that differ between any two conversions: when each item was made.
bool variesPerRun(const QString& field)
{
    return field == QLatin1String("Creation time") || field == QLatin1String("Modification time");
}

QByteArray fileBytes(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void compareItems(const QString& where, const ost_test::ExportItem& a, const ost_test::ExportItem& b, QStringList& out)
{
    if (a.kind != b.kind)
        out << where + ": kind " + a.kind + " != " + b.kind;
    for (auto it = a.fields.begin(); it != a.fields.end(); ++it) {
        if (!variesPerRun(it.key()) && b.fields.value(it.key()) != it.value())
            out << where + ": " + it.key() + ": \"" + it.value() + "\" != \"" + b.fields.value(it.key()) + "\"";
    }
    for (auto it = b.fields.begin(); it != b.fields.end(); ++it) {
        if (!a.fields.contains(it.key()))
            out << where + ": only the server's has " + it.key();
    }
    if (a.recipients.size() != b.recipients.size()) {
        out << where + QStringLiteral(": %1 != %2 recipients").arg(a.recipients.size()).arg(b.recipients.size());
    } else {
        for (qsizetype i = 0; i < a.recipients.size(); ++i) {
            const ost_test::ExportRecipient &x = a.recipients[i], &y = b.recipients[i];
            if (x.displayName != y.displayName || x.email != y.email || x.addressType != y.addressType ||
                x.type != y.type)
                out << where + QStringLiteral(": recipient %1 differs").arg(i + 1);
        }
    }
    if (a.attachments.size() != b.attachments.size()) {
        out << where + QStringLiteral(": %1 != %2 attachments").arg(a.attachments.size()).arg(b.attachments.size());
        return;
    }
    for (const auto& [number, x] : a.attachments) {
        const ost_test::ExportAttachment& y = b.attachments.at(number);
        const QString at = where + QStringLiteral(" attachment %1").arg(number);
        if (x.name != y.name)
            out << at + ": name " + x.name + " != " + y.name;
        if (!x.file.empty() && fileBytes(x.file) != fileBytes(y.file))
            out << at + ": the data differs";
        if (!x.messageDir.empty() && !y.messageDir.empty())
            compareItems(at, ost_test::readItem(x.messageDir, QStringLiteral("Message")),
                         ost_test::readItem(y.messageDir, QStringLiteral("Message")), out);
    }
}

QStringList sameStoreDifferences(const converter_test::ExportTree& a, const converter_test::ExportTree& b)
{
    QStringList out;
    for (const auto& [path, folder] : a) {
        const auto other = b.find(path);
        if (other == b.end()) {
            out << path + ": missing in the server's store";
            continue;
        }
        if (folder.items.size() != other->second.items.size()) {
            out << path + QStringLiteral(": %1 != %2 items").arg(folder.items.size()).arg(other->second.items.size());
            continue;
        }
        for (const auto& [number, item] : folder.items)
            compareItems(path + QStringLiteral(": item %1").arg(number), item, other->second.items.at(number), out);
    }
    for (const auto& [path, folder] : b) {
        if (!a.count(path))
            out << path + ": only in the server's store";
    }
    return out;
}

// The server is gone once nobody holds its lock.
bool serverEnds(const fs::path& runtime, int withinMs)
{
    const fs::path lock = runtime / "Halvex.exe.lock";
    for (int waited = 0; waited < withinMs; waited += 50) {
        const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return true;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (free)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class ServerRoad : public ::testing::TestWithParam<Source> {};

TEST_P(ServerRoad, WritesTheSameStoreAsTheConverterInProcess)
{
    ensureApplication();
    testing_support::TempDir dir;
    const fs::path source = sourceFile(GetParam(), dir.path());
    ASSERT_FALSE(source.empty());
    const fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    testing_support::ScopedEnv ownSocket("XDG_RUNTIME_DIR", runtime.string());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();

    std::string inProcessLog, serverLog;
    const int inProcess = testing_support::runProgram({tarvel, source.string(), (dir / "a.pst").string()},
                                                      &inProcessLog);
    int byServer;
    {
        testing_support::ScopedEnv bits("TARVEL_MAPI_BITS", "32");
        byServer = testing_support::runProgram({tarvel, source.string(), (dir / "b.pst").string()}, &serverLog);
    }
    EXPECT_EQ(inProcess, byServer);
    // The run's last line names the PST it wrote: the same in both but for
    // that name.
    const auto withoutName = [](std::string log, const fs::path& pst) {
        for (std::size_t at; (at = log.find(pst.string())) != std::string::npos;)
            log.replace(at, pst.string().size(), "PST");
        return log;
    };
    EXPECT_EQ(withoutName(inProcessLog, dir / "a.pst"), withoutName(serverLog, dir / "b.pst"));
    EXPECT_TRUE(serverEnds(runtime, 5000)) << "halvex still runs";

    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    const converter_test::ExportTree a = ost_test::readExport(ost_test::runPffExport(dir / "a.pst", dir / "a"));
    const converter_test::ExportTree b = ost_test::readExport(ost_test::runPffExport(dir / "b.pst", dir / "b"));
    ASSERT_FALSE(b.empty());
    const QStringList differences = sameStoreDifferences(a, b);
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " differences:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
    checkReaders(dir / "b.pst");
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ServerRoad, ::testing::ValuesIn(sources()), sourceCaseName);

}  // namespace

namespace {

struct ServerRoadRun {
    ServerRoadRun() : ownSocket("XDG_RUNTIME_DIR", (dir / "runtime").string()), bits("TARVEL_MAPI_BITS", "32")
    {
        fs::create_directory(dir / "runtime");
        fs::permissions(dir / "runtime", fs::perms::owner_all);
    }
    ~ServerRoadRun()
    {
        if (pid_t server = serverPid(); server > 0)
            ::kill(server, SIGKILL);
    }
    // The running server's process, found through its socket; 0 when none runs.
    static pid_t serverPid()
    {
        try {
            auto channel = ipc::connectToServer(QStringLiteral("Halvex.exe"));
            return channel ? channel->peerPid() : 0;
        } catch (const ipc::EChannelError&) {
            return 0;
        }
    }
    testing_support::TempDir dir;
    testing_support::ScopedEnv ownSocket;
    testing_support::ScopedEnv bits;
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
};

// A destination the server cannot make ends the run with the server's text
// (status 4), and the server, told "close" as after every run, ends too. It
// holds none of tarvel's descriptors: a reader of tarvel's output sees its
// end at once.
TEST(ServerRoadFailures, ARefusedDestinationEndsTheRunWithTheServersText)
{
    ServerRoadRun run;
    const fs::path source = testing_support::requireSharedFile("aranetic_multiple_to_cc.pst");
    std::string output;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(testing_support::runProgram({run.tarvel, source.string(), "/nonexistent/x.pst"}, &output), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_NE(output.find("Cannot create file \"/nonexistent/x.pst\""), std::string::npos) << output;
    EXPECT_TRUE(serverEnds(run.dir / "runtime", 2000)) << "halvex still runs after the failed run";
}

// The server killed in the middle of a conversion: tarvel ends with status 4
// and the engine's error, the PST holds what was committed and passes the
// readers, and the next run replaces the dead server's socket.
TEST(ServerRoadFailures, AServerKilledMidRunEndsTheRun)
{
    ServerRoadRun run;
    const fs::path source = testing_support::requireSharedFile("pst2john_97_outlook_ansi.pst");
    const fs::path destination = run.dir / "b.pst";
    const fs::path log = run.dir / "tarvel.out";
    testing_support::ChildProcess tarvel = testing_support::ChildProcess::program(
        {run.tarvel, source.string(), destination.string()}, log.string());
    pid_t server = 0;
    for (int i = 0; i < 200 && !(server && fs::exists(destination)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server = ServerRoadRun::serverPid();
    }
    ASSERT_GT(server, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(server, SIGKILL);
    EXPECT_EQ(tarvel.wait(), 4);
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(output.find("PST engine error 32") != std::string::npos ||
                output.find("PST engine error 104") != std::string::npos)
        << output;
    checkReaders(destination);

    std::string next;
    EXPECT_EQ(
        testing_support::runProgram({run.tarvel, testing_support::requireSharedFile("pstsdk_sample1.pst").string(),
                                     (run.dir / "next.pst").string()},
                                    &next),
        0)
        << next;
}

}  // namespace

namespace {

// What a folder holds, names only; empty when it is gone.
std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Qt's runtime folder, which Qt makes for every program of the user
        // when there is no runtime folder, is Qt's, not the run's.
        if (name.rfind("runtime-", 0) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A run leaves nothing of its own behind once it and the server it started
// have ended: no private temporary folder, no socket, no lock, whether the
// socket lives in the runtime folder or, without one, in that private folder.
TEST(RunCleanUp, LeavesNoFolderNorSocketNorLockBehind)
{
    const fs::path source = testing_support::requireSharedFile("pstsdk_sample1.pst");
    ASSERT_FALSE(source.empty());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
    struct Case {
        const char* name;
        bool server;
        bool runtimeFolder;
    };
    for (const Case& c : {Case{"in process", false, true}, Case{"through the server", true, true},
                          Case{"through the server, no runtime folder", true, false}}) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const fs::path runtime = dir / "runtime";
        const fs::path temp = dir / "tmp";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        fs::create_directory(temp);
        testing_support::ScopedEnv tempFolder("TMPDIR", temp.string());
        testing_support::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", c.runtimeFolder ? runtime.c_str() : nullptr);
        testing_support::ScopedEnv bits("TARVEL_MAPI_BITS", c.server ? "32" : nullptr);
        std::string output;
        EXPECT_EQ(testing_support::runProgram({tarvel, source.string(), (dir / "out.pst").string()}, &output), 0)
            << output;
        // The server ends just after the run.
        for (int waited = 0; waited < 5000 && !(entriesOf(temp).empty() && entriesOf(runtime).empty()); waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(entriesOf(temp), std::vector<std::string>{});
        EXPECT_EQ(entriesOf(runtime), std::vector<std::string>{});
    }
}

}  // namespace
