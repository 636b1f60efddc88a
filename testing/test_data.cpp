/*
 * Finds test files and built programs, and runs programs as child processes whose output and end a
 * test can examine. A missing file is recorded as a test failure and the call still returns, so
 * callers must cope with an empty path or a shorter list. The three run functions share one
 * course: set up the pipe or terminal, fork, redirect the streams in the child, exec, then collect
 * the status in the parent. They throw when that setup fails, while a program that cannot be
 * started shows up as status 127.
 */
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

fs::path fromEnv(const char* name, const fs::path& fallback)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so the fallback is used.
    return (value && *value) ? fs::path(value) : fallback;
}

fs::path requireIn(const fs::path& dir, const std::string& name, const char* hint)
{
    fs::path file = dir / name;
    if (!fs::exists(file)) {
        ADD_FAILURE() << "test file missing: " << file << " (" << hint << ")";
        return {};
    }
    return file;
}

}  // namespace

fs::path sourceDir()
{
    return fs::path(TARVEL_SOURCE_DIR);
}

fs::path sharedTestData()
{
    return fromEnv("TARVEL_SHARED_TESTDATA", fs::path(TARVEL_SOURCE_DIR) / ".." / "shared" / "testdata");
}

fs::path ostTestData()
{
    // The same folder as scripts/setup.sh fetches into.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // With HOME=/home/u and no XDG_CACHE_HOME the base is /home/u/.cache; an override replaces
    // everything up to package/example/testdata, which is still appended.
    fs::path base = (cache && *cache) ? fs::path(cache) : fs::path(home ? home : "/root") / ".cache";
    return fromEnv("TARVEL_TESTDATA_CACHE", base / "tarvel" / "pst-extractor-1.12.0") / "package" / "example" /
           "testdata";
}

fs::path requireSharedFile(const std::string& name)
{
    return requireIn(sharedTestData(), name, "the shared test files belong in ../shared/testdata");
}

fs::path requireOstFile(const std::string& name)
{
    return requireIn(ostTestData(), name, "run scripts/setup.sh to fetch pst-extractor@1.12.0");
}

namespace {

std::vector<fs::path> pstFilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and so ends in the failure below.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".pst")
            files.push_back(entry.path());
    }
    if (files.empty())
        ADD_FAILURE() << "no PST files in " << folder;
    // Directory order is unspecified; sorting keeps the order of the tests' files the same between
    // runs.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<fs::path> sharedPstFiles()
{
    return pstFilesIn(sharedTestData());
}

std::vector<fs::path> damagedPstFiles()
{
    return pstFilesIn(sharedTestData() / "damaged");
}

std::vector<fs::path> realOstFiles()
{
    std::vector<fs::path> files;
    for (const char* name : {"pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"}) {
        fs::path file = requireOstFile(name);
        // A missing file has already been reported, so it is left out and the other one can still
        // be used.
        if (!file.empty())
            files.push_back(file);
    }
    return files;
}

fs::path builtProgram(const std::string& name)
{
    fs::path file = fs::path(TARVEL_BIN_DIR) / name;
    if (!fs::exists(file))
        ADD_FAILURE() << "program not built: " << file;
    // The path is returned even when nothing is there; running it then gives 127.
    return file;
}

void forgetDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(name);
}

namespace {

// In the child of a fork: argv run in place of the process (no shell),
// without a display.
[[noreturn]] void execProgram(const std::vector<std::string>& argv)
{
    forgetDisplay();
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until exec replaces the
    // process.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A name without a slash is looked up in PATH, which is how pffinfo and readpst are found.
    execvp(args[0], args.data());
    // Reached only when exec failed. _exit skips the exit handlers and stream buffers copied from
    // the test process, which would otherwise run or be written twice.
    _exit(127);
}

}  // namespace

int runProgramOnTerminal(const std::vector<std::string>& argv, std::string* out, int columns)
{
    if (argv.empty())
        throw std::invalid_argument("runProgramOnTerminal: empty argument vector");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("runProgramOnTerminal: no pseudo-terminal");
    const std::string slaveName = ptsname(master);
    // Set before the fork, so the program finds the width in place from its first look.
    if (columns > 0) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        if (ioctl(master, TIOCSWINSZ, &size) != 0)
            throw std::runtime_error("runProgramOnTerminal: the terminal's width cannot be set");
    }
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("runProgramOnTerminal: fork failed");
    if (pid == 0) {
        const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        execProgram(argv);
    }
    // The terminal ends (EIO) once the program and its children closed it.
    std::array<char, 4096> buffer;
    ssize_t n = 0;
    // The output is appended to what out already holds, and out must not be null here. Reading
    // comes before waitpid, since a program that fills the terminal's buffer would otherwise block
    // and never end.
    while ((n = read(master, buffer.data(), buffer.size())) > 0)
        out->append(buffer.data(), static_cast<size_t>(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runProgramWithoutReader(const std::vector<std::string>& argv)
{
    if (argv.empty())
        throw std::invalid_argument("runProgramWithoutReader: empty argument vector");
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        throw std::runtime_error("runProgramWithoutReader: pipe failed");
    // Closed before the fork, so neither process ever holds a reading end and the program's first
    // write already fails.
    close(pipeFd[0]);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("runProgramWithoutReader: fork failed");
    if (pid == 0) {
        dup2(pipeFd[1], STDOUT_FILENO);
        dup2(pipeFd[1], STDERR_FILENO);
        close(pipeFd[1]);
        // As a shell starts it, whatever the test runner ignores or blocks.
        signal(SIGPIPE, SIG_DFL);
        // Blocked signals stay blocked across exec, just as ignored ones stay ignored. Both are
        // reset in the child alone, leaving the test process as it was.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execProgram(argv);
    }
    close(pipeFd[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runProgram(const std::vector<std::string>& argv, std::string* out)
{
    if (argv.empty())
        throw std::invalid_argument("runProgram: empty argument vector");
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        throw std::runtime_error("runProgram: pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("runProgram: fork failed");
    if (pid == 0) {
        close(pipeFd[0]);
        dup2(pipeFd[1], STDOUT_FILENO);
        dup2(pipeFd[1], STDERR_FILENO);
        close(pipeFd[1]);
        execProgram(argv);
    }
    // The parent's own writing end has to go, or the read below would never see the end of the
    // output.
    close(pipeFd[1]);
    std::string captured;
    std::array<char, 65536> buffer;
    ssize_t n;
    // Drained to the end before waiting: a program with more output than the pipe holds would
    // block while the parent waited for it. A descendant that keeps the pipe open also keeps this
    // loop going.
    while ((n = read(pipeFd[0], buffer.data(), buffer.size())) > 0)
        captured.append(buffer.data(), static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = std::move(captured);
    // An exit with 7 gives 7; an end by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in place, so the string afterwards holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "tarvel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TempDir: mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Errors in removal are dropped, because a destructor must not throw.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string readerFailures(const std::filesystem::path& file, bool strict)
{
    using testing_support::runProgram;
    std::string failures;
    std::string output;
    std::vector<std::string> pstcheck{testing_support::builtProgram("pstcheck").string(), file.string()};
    // The option goes between the program and the file name.
    if (strict)
        pstcheck.insert(pstcheck.begin() + 1, "--strict");
    // Each run replaces output, so a failure carries only its own program's text.
    if (runProgram(pstcheck, &output) != 0)
        failures += "pstcheck:\n" + output + "\n";
    if (runProgram({"pffinfo", file.string()}, &output) != 0)
        failures += "pffinfo:\n" + output + "\n";
    // Takes what readpst extracts and is removed on return; only the status and the printed output
    // count.
    const testing_support::TempDir out;
    if (runProgram({"readpst", "-q", "-o", out.path().string(), "-te", file.string()}, &output) != 0)
        failures += "readpst:\n" + output + "\n";
    return failures;
}

}  // namespace testing_support
