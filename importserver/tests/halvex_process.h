#pragma once
// The import server as a separate process for tests: each fixture has a
// socket folder of its own, so that tests running side by side never meet
// one another's server.

#include "platform/ipc/message_data.h"
#include "platform/ipc/socket_channel.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace halvex_test {

// A private socket folder, made XDG_RUNTIME_DIR for this process and what it starts.
struct RuntimeFolder {
    RuntimeFolder();
    testing_support::TempDir dir;
    testing_support::ScopedEnv env;
};

// Further variables of the server's environment (its bounds for tests).
using Environment = std::vector<std::pair<std::string, std::string>>;

class HalvexProcess {
public:
    // Starts halvex (hidden) with the idle time given; waits until it listens.
    explicit HalvexProcess(int idleMs = 60000, const Environment& environment = {});
    ~HalvexProcess();  // kills it when it still runs
    pid_t pid() const { return m_pid; }
    // Waits for the process to end; its exit status, or -1 when it still runs.
    int waitForExit(int withinMs);
    bool running();

private:
    pid_t m_pid = -1;
};

// Starts halvex with these settings without waiting; returns its pid.
pid_t startHalvex(int idleMs, bool hidden = true, const Environment& environment = {});

struct Reply {
    QString result;
    QString error;
    bool closed = false;  // the server closed the connection instead
};

// One connection of a test client.
class RawClient {
public:
    RawClient();
    // A request of command; fill adds its values.
    Reply request(const QString& command, const std::function<void(ipc::TStreamStorage&)>& fill = {});
    Reply sendBytes(const QByteArray& bytes);
    ipc::TSocketChannel& channel() { return *m_channel; }

private:
    Reply readReply();
    std::unique_ptr<ipc::TSocketChannel> m_channel;
    int m_next = 1;
};

// The peak of the process's resident memory in KiB (VmHWM).
long peakMemoryKiB(pid_t pid);
// The process's address space in KiB (VmSize).
long addressSpaceKiB(pid_t pid);

// Empty when pstcheck --strict and readpst accept the file, else their output.
std::string readerFailures(const std::filesystem::path& pst);

}  // namespace halvex_test
