#pragma once
// A process a test starts and must end, however the test ends (a failed
// assertion returns from the test at once): the child runs in a process
// group of its own, and the object ends that group, the child and whatever
// it started in turn (halvex started by tarvel), and reaps the child when it
// goes out of scope.
//
// The child is not reaped before then, only seen to end: until it is
// reaped its number cannot be given to another process, so the group ended
// at the close is always this child's and never a stranger's.

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

class ChildProcess {
public:
    // Forks; the child runs `body` and ends with the status it returns (a
    // body that execs never returns). The child never returns into the test
    // program: an exception in it ends it with status 127.
    explicit ChildProcess(const std::function<int()>& body);
    // Runs argv (no shell) without a display, with its output streams going
    // to `output` (a file made or truncated, else /dev/null) and nothing to
    // read.
    static ChildProcess program(const std::vector<std::string>& argv, const std::string& output = {});

    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Once the child has ended within withinMs (-1: however long it takes),
    // its exit status, or 128 + the signal that ended it; else -1.
    int wait(int withinMs = -1);
    bool running() { return wait(0) == -1; }
    // A signal to the child alone (what it started is left to it).
    void signal(int number) const;
    // SIGKILL to the child's group, and waits for the child.
    int endGroup();

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

}  // namespace testing_support
