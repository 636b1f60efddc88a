/*
 * Forks a child into a process group of its own and later kills that group and reaps the child.
 * wait only looks at the child's end and keeps the status in m_status; the reaping is left to the
 * destructor, so m_pid stays usable in between. program uses the same constructor with a body that
 * ends in execvp.
 */
#include "testing/child_process.h"

#include "testing/test_data.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

ChildProcess::ChildProcess(const std::function<int()>& body)
{
    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("ChildProcess: fork failed");
    if (m_pid == 0) {
        ::setpgid(0, 0);
        // Stays 127 if the body throws. The child leaves through _exit, which skips exit handlers
        // and does not flush stream buffers copied from the parent.
        int status = 127;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    // Also here: the group must exist before the parent may signal it.
    ::setpgid(m_pid, m_pid);
}

ChildProcess ChildProcess::program(const std::vector<std::string>& argv, const std::string& output)
{
    if (argv.empty())
        throw std::invalid_argument("ChildProcess::program: empty argument vector");
    return ChildProcess([&argv, &output] {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = output.empty() ? ::open("/dev/null", O_WRONLY)
                                       : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0)
            return 127;
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        forgetDisplay();
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only if execvp failed, for example because the program was not found.
        return 127;
    });
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid), m_status(other.m_status)
{
    // The emptied object must not kill or reap the child, which now belongs to the new one; its
    // destructor returns early on -1.
    other.m_pid = -1;
}

ChildProcess::~ChildProcess()
{
    if (m_pid <= 0)
        return;
    ::kill(-m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

int ChildProcess::wait(int withinMs)
{
    if (m_status != -1 || m_pid <= 0)
        return m_status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    for (;;) {
        // Zeroed because waitid with WNOHANG also succeeds when the child is still running; si_pid
        // then stays 0 and the comparison below fails.
        siginfo_t info{};
        // WNOWAIT: seen, not reaped (the number stays this child's).
        const int options = WEXITED | WNOWAIT | (withinMs < 0 ? 0 : WNOHANG);
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, options) != 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("ChildProcess: waitid failed");
        }
        if (info.si_pid == m_pid) {
            // A child killed by signal 9 gives 128 + 9 = 137.
            m_status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
            return m_status;
        }
        // Checked after the look at the child, so a limit of 0 still looks once. With a negative
        // limit waitid blocks until the child ends, so this point is not reached.
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        // Short: a test that kills a run at a chosen moment waits with this.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChildProcess::signal(int number) const
{
    if (m_pid > 0)
        ::kill(m_pid, number);
}

int ChildProcess::endGroup()
{
    // A negative number addresses the whole group. A child that had already ended by itself keeps
    // its own status, which wait then returns.
    if (m_pid > 0)
        ::kill(-m_pid, SIGKILL);
    return wait(-1);
}

}  // namespace testing_support
