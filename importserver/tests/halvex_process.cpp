/*
 * Runs the halvex server as a child process and speaks to it over its socket, for the tests. A
 * RuntimeFolder must be constructed first, because server and client find each other through the
 * XDG_RUNTIME_DIR it sets. HalvexProcess then forks the program and returns once a connection
 * succeeds, and RawClient sends one message at a time and waits for its reply. The helpers at the
 * end measure the server's memory through /proc and run two outside readers over the finished PST.
 */
#include "importserver/tests/halvex_process.h"

#include "platform/ipc/wire_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace halvex_test {

namespace fs = std::filesystem;

RuntimeFolder::RuntimeFolder() : env("XDG_RUNTIME_DIR", dir.path().string())
{
    fs::permissions(dir.path(), fs::perms::owner_all);
}

pid_t startHalvex(int idleMs, bool hidden, const Environment& environment)
{
    // Both strings are built before the fork, so the child only sets variables and execs.
    const std::string program = testing_support::builtProgram("halvex").string();
    const std::string idle = std::to_string(idleMs);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TARVEL_HALVEX_IDLE_MS", idle.c_str(), 1);
        if (hidden)
            ::setenv("TARVEL_START_HIDDEN", "1", 1);
        // Applied last with overwrite on, so a caller's entry wins over the two settings above.
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

HalvexProcess::HalvexProcess(int idleMs, const Environment& environment) : m_pid(startHalvex(idleMs, true, environment))
{
    // Up to 200 tries 50 ms apart, about 10 seconds; a null channel and an EChannelError both mean
    // another try.
    for (int i = 0; i < 200; ++i) {
        try {
            if (ipc::connectToServer(QStringLiteral("Halvex.exe")))
                return;
        } catch (const ipc::EChannelError&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "halvex does not listen";
}

HalvexProcess::~HalvexProcess()
{
    // running() reaps a child that has already ended and clears m_pid, so the signal can't hit a
    // reused pid.
    if (running()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool HalvexProcess::running()
{
    return m_pid > 0 && waitForExit(0) == -1;
}

int HalvexProcess::waitForExit(int withinMs)
{
    // Already reaped or never started: the status is handed out once, and later calls get -2.
    if (m_pid <= 0)
        return -2;
    for (int waited = 0;; waited += 20) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            // A normal exit gives its own code, a signal 128 plus its number: SIGKILL (9) gives
            // 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Tested after waitpid, so a limit of 0 still polls once, which running() relies on.
        if (waited >= withinMs)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

RawClient::RawClient() : m_channel(ipc::connectToServer(QStringLiteral("Halvex.exe")))
{
    if (!m_channel)
        throw std::runtime_error("no server listens");
}

Reply RawClient::readReply()
{
    Reply reply;
    try {
        ipc::TReadResult in = ipc::readMessage(*m_channel, ipc::TWireLimits{}, 20000, 20000);
        if (in.status != ipc::TReadStatus::Message) {
            reply.closed = true;
            return reply;
        }
        reply.result = in.message->Data.ReadString(QStringLiteral("result"));
        reply.error = in.message->Data.ReadString(QStringLiteral("error"));
    } catch (const ipc::EChannelError&) {
        reply.closed = true;
    }
    return reply;
}

Reply RawClient::request(const QString& command, const std::function<void(ipc::TStreamStorage&)>& fill)
{
    ipc::TMessageData message;
    message.ID = QString::number(m_next++);
    message.Data.WriteUTF8String(QStringLiteral("command"), command.toUtf8());
    if (fill)
        fill(message.Data);
    try {
        ipc::writeMessage(*m_channel, message, 20000);
    } catch (const ipc::EChannelError&) {
        return Reply{{}, {}, true};
    }
    return readReply();
}

Reply RawClient::sendBytes(const QByteArray& bytes)
{
    try {
        m_channel->write(bytes.constData(), bytes.size(), 20000);
    } catch (const ipc::EChannelError&) {
        return Reply{{}, {}, true};
    }
    return readReply();
}

namespace {

long statusKiB(pid_t pid, const std::string& key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmHWM:   1234 kB" stol skips the blanks and stops at the unit, giving 1234.
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

}  // namespace

long peakMemoryKiB(pid_t pid)
{
    return statusKiB(pid, "VmHWM:");
}

long addressSpaceKiB(pid_t pid)
{
    return statusKiB(pid, "VmSize:");
}

std::string readerFailures(const fs::path& pst)
{
    std::string failures, output;
    if (testing_support::runProgram({testing_support::builtProgram("pstcheck").string(), "--strict", pst.string()},
                                    &output) != 0)
        failures += "pstcheck: " + output;
    // readpst runs even when pstcheck has failed, so one call reports both.
    testing_support::TempDir out;
    if (testing_support::runProgram({"readpst", "-q", "-o", out.path().string(), pst.string()}, &output) != 0)
        failures += "readpst: " + output;
    return failures;
}

}  // namespace halvex_test
