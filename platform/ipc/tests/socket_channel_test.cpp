#include "platform/ipc/socket_channel.h"

#include "platform/system/private_temp_folder.h"
#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <filesystem>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ipc;
namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

const QString kName = QStringLiteral("Halvex.exe");

// A runtime folder of our own, as the session manager makes it.
struct RuntimeDir {
    RuntimeDir() : env("XDG_RUNTIME_DIR", dir.path().string()) { fs::permissions(dir.path(), fs::perms::owner_all); }
    TempDir dir;
    ScopedEnv env;
};

int rawSocketAt(const fs::path& path, bool listen)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const auto* a = reinterpret_cast<const sockaddr*>(&address);
    const int rc = listen ? (::bind(fd, a, sizeof address) == 0 ? ::listen(fd, 4) : -1)
                          : ::connect(fd, a, sizeof address);
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(SocketFolder, OnlyAFolderClosedToOthersIsUsed)
{
    TempDir dir;
    const fs::path open = dir / "open";
    const fs::path closed = dir / "closed";
    const fs::path link = dir / "link";
    fs::create_directory(open);
    fs::create_directory(closed);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(closed, fs::perms::owner_all);
    fs::create_directory_symlink(closed, link);
    const QString fallback = sys::privateTempFolder();
    const struct {
        fs::path runtime;
        QString expected;
    } cases[] = {{closed, QString::fromStdString(closed.string())},
                 {open, fallback},
                 {link, fallback},
                 {dir / "missing", fallback}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime.string());
        ScopedEnv env("XDG_RUNTIME_DIR", c.runtime.string());
        EXPECT_EQ(socketFolder(), c.expected);
        EXPECT_EQ(socketPath(kName), c.expected + "/Halvex.exe");
    }
}

// Without a runtime folder, the private folder a client hands down is used
// when it is this user's and closed to others, and refused with an error
// naming it otherwise (open to others, a link, another user's, missing).
TEST(SocketFolder, AHandedDownFolderIsUsedOnlyWhenPrivate)
{
    TempDir dir;
    const fs::path closed = dir / "closed";
    const fs::path open = dir / "open";
    const fs::path link = dir / "link";
    const fs::path others = dir / "others";
    fs::create_directory(closed);
    fs::create_directory(open);
    fs::create_directory(others);
    fs::permissions(closed, fs::perms::owner_all);
    fs::permissions(open, fs::perms::all);
    fs::permissions(others, fs::perms::owner_all);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    }
    fs::create_directory_symlink(closed, link);
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const struct {
        fs::path given;
        bool used;
    } cases[] = {{closed, true}, {open, false}, {link, false}, {others, !root}, {dir / "missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string());
        ScopedEnv env(sys::kPrivateTempVariable, c.given.string());
        if (c.used) {
            EXPECT_EQ(socketFolder(), QString::fromStdString(c.given.string()));
            continue;
        }
        try {
            socketFolder();
            ADD_FAILURE() << "used";
        } catch (const EChannelError& e) {
            EXPECT_EQ(e.code(), EACCES);
            EXPECT_NE(std::string(e.what()).find(c.given.string()), std::string::npos) << e.what();
        }
    }
}

// A socket left by a server that died is replaced; a running server's is not.
TEST(Listener, TakesTheLockBeforeReplacingAStaleSocket)
{
    RuntimeDir runtime;
    const fs::path path = runtime.dir / "Halvex.exe";
    ::close(rawSocketAt(path, true));  // what a killed server leaves
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(connectToServer(kName), nullptr);

    auto first = TListener::listen(kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TListener::listen(kName), nullptr);
    auto client = connectToServer(kName);
    ASSERT_NE(client, nullptr);
    TListener::Accepted accepted = first->accept(1000);
    ASSERT_NE(accepted.channel, nullptr);
    EXPECT_EQ(accepted.peerUid, ::geteuid());
    EXPECT_EQ(client->peerPid(), ::getpid());
    first.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path.string() + ".lock")) << "a server that ended leaves its lock file";
    EXPECT_NE(TListener::listen(kName), nullptr);
}

// Tests run as root; a child switched to "nobody" stands for another user.
uid_t otherUser()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 0;
}

// In a forked child: ends it when the switch fails.
void becomeOtherUser()
{
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
        ::_exit(90);
}

TEST(Peers, AnotherUserIsRefusedOnBothSides)
{
    if (::geteuid() != 0 || otherUser() == 0)
        GTEST_SKIP() << "needs root and a user \"nobody\" to switch a child to";
    RuntimeDir runtime;
    const fs::path path = runtime.dir / "Halvex.exe";

    // The server's side: the folder is opened up here only so that the other
    // user can reach the socket at all; the credentials decide.
    {
        auto listener = TListener::listen(kName);
        ASSERT_NE(listener, nullptr);
        fs::permissions(runtime.dir.path(), fs::perms::all);
        fs::permissions(path, fs::perms::all);
        const pid_t child = ::fork();
        if (child == 0) {
            becomeOtherUser();
            const int fd = rawSocketAt(path, false);
            char byte;
            // Refused: the server closes the connection without a word.
            ::_exit(fd >= 0 && ::read(fd, &byte, 1) == 0 ? 0 : 91);
        }
        TListener::Accepted accepted = listener->accept(5000);
        EXPECT_TRUE(accepted.refused);
        EXPECT_EQ(accepted.channel, nullptr);
        EXPECT_EQ(accepted.peerUid, otherUser());
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // The client's side: a server of another user in our folder is not talked to.
    fs::permissions(runtime.dir.path(), fs::perms::all);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    testing_support::ChildProcess child([&] {
        becomeOtherUser();
        ::unlink(path.c_str());
        const int fd = rawSocketAt(path, true);
        const char ok = fd >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::sleep(5);
        return 0;
    });
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    fs::permissions(runtime.dir.path(), fs::perms::owner_all);
    try {
        connectToServer(kName);
        ADD_FAILURE() << "connected to another user's server";
    } catch (const EChannelError& e) {
        EXPECT_EQ(e.code(), EACCES);
    }
    child.endGroup();
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
