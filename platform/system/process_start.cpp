#include "platform/system/process_start.h"
#include "platform/system/file_name_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sys {

namespace {

constexpr const char kHiddenVariable[] = "TARVEL_START_HIDDEN";

// A NULL-terminated char* vector over strings that outlive it.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::vector<std::string> childEnvironment(ShowCommand show, const QStringList& extra)
{
    std::vector<std::string> added;
    for (const QString& entry : extra)
        added.push_back(sys::EncodeFileName(entry).toStdString());
    if (show == ShowCommand::Hidden)
        added.push_back(std::string(kHiddenVariable) + "=1");
    auto replaced = [&](const char* entry) {
        // The hidden flag is the caller's to give, never inherited.
        const std::string hidden = std::string(kHiddenVariable) + "=";
        if (std::strncmp(entry, hidden.c_str(), hidden.size()) == 0)
            return true;
        for (const std::string& a : added) {
            const std::size_t name = a.find('=') + 1;
            if (name > 0 && std::strncmp(entry, a.c_str(), name) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (!replaced(*e))
            env.emplace_back(*e);
    }
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

QString resolveExecutable(const QString& executable)
{
    if (executable.isEmpty())
        throw std::system_error(ENOENT, std::generic_category(), "empty program name");
    if (executable.contains(QLatin1Char('/')))
        return QFileInfo(executable).absoluteFilePath();
    const QString found = QStandardPaths::findExecutable(executable);
    if (found.isEmpty())
        throw std::system_error(ENOENT, std::generic_category(), "program not found: " + executable.toStdString());
    return found;
}

// A program started hidden has no console: its standard streams are
// /dev/null, and no other descriptor of ours reaches it (so a reader of our
// output sees its end when we end). Async-signal-safe.
void detachDescriptors()
{
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd <= 2; ++fd)
            dup2(null, fd);
        if (null > 2)
            close(null);
    }
    // Marked rather than closed: the error pipe must stay open until exec.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        const long max = sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 65536); ++fd)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

// Only async-signal-safe calls from here on: the caller may have threads.
[[noreturn]] void execChild(const char* path, char* const* argv, char* const* envp, const char* folder, int errorPipe,
                            bool hidden)
{
    if (hidden)
        detachDescriptors();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    int error = 0;
    if (folder && chdir(folder) != 0)
        error = errno;
    if (error == 0) {
        execve(path, argv, envp);
        error = errno;
    }
    (void)!write(errorPipe, &error, sizeof error);
    _exit(127);
}

int waitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return kExitCodeUnknown;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kExitCodeUnknown;
}

}  // namespace

int runProcess(const QString& executable, const QStringList& arguments, const QString& workingFolder, ShowCommand show,
               bool wait, const QStringList& environment)
{
    const QString program = resolveExecutable(executable);

    std::vector<std::string> argStrings;
    argStrings.reserve(static_cast<std::size_t>(arguments.size()) + 1);
    argStrings.push_back(sys::EncodeFileName(program).toStdString());
    for (const QString& a : arguments)
        argStrings.push_back(sys::EncodeFileName(a).toStdString());
    std::vector<std::string> envStrings = childEnvironment(show, environment);
    const std::string path = argStrings.front();
    const std::string folder = sys::EncodeFileName(workingFolder).toStdString();
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);
    const char* folderArg = workingFolder.isEmpty() ? nullptr : folder.c_str();

    // The child reports a failed chdir or exec through this pipe; a
    // successful exec closes it (O_CLOEXEC) and the parent reads nothing.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");

    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    if (child == 0) {
        close(errorPipe[0]);
        if (wait)
            execChild(path.c_str(), argv.data(), envp.data(), folderArg, errorPipe[1], show == ShowCommand::Hidden);
        // Not waiting: a grandchild runs the program and this child ends at
        // once, so the program is adopted by init and never stays a zombie.
        const pid_t grandchild = fork();
        if (grandchild == 0)
            execChild(path.c_str(), argv.data(), envp.data(), folderArg, errorPipe[1], show == ShowCommand::Hidden);
        if (grandchild < 0) {
            const int error = errno;
            (void)!write(errorPipe[1], &error, sizeof error);
        }
        _exit(0);
    }

    close(errorPipe[1]);
    int childError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);

    if (!wait) {
        waitForExit(child);
        if (got == static_cast<ssize_t>(sizeof childError))
            throw std::system_error(childError, std::generic_category(), "cannot start " + path);
        return 0;
    }
    if (got == static_cast<ssize_t>(sizeof childError)) {
        waitForExit(child);
        throw std::system_error(childError, std::generic_category(), "cannot start " + path);
    }
    return waitForExit(child);
}

}  // namespace sys
