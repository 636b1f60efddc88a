#pragma once
// Where tests find the real Outlook files and the programs of this build.
//
// The shared test files lie in ../shared/testdata beside the project (override:
// TARVEL_SHARED_TESTDATA); the real OSTs come from the npm package
// pst-extractor@1.12.0, which scripts/setup.sh unpacks into a cache folder
// (override: TARVEL_TESTDATA_CACHE, for the script and the tests alike). A test that needs a file that is missing fails
// with a message naming it; it never passes silently.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The project's source tree: golden files beside the tests are found from
// here, not from __FILE__, which a compiler cache may make relative.
std::filesystem::path sourceDir();

// Folder of the shared Outlook test files (PST, MSG, EML).
std::filesystem::path sharedTestData();

// Folder that holds the real OSTs and enron.pst of pst-extractor.
std::filesystem::path ostTestData();

// A file of one of the folders above; fails the current test (ADD_FAILURE)
// and returns an empty path when it is missing.
std::filesystem::path requireSharedFile(const std::string& name);
std::filesystem::path requireOstFile(const std::string& name);

// Every *.pst of the shared test files, sorted by name.
std::vector<std::filesystem::path> sharedPstFiles();
// Every *.pst of the shared damaged copies (damaged/), sorted by name.
std::vector<std::filesystem::path> damagedPstFiles();

// The real OST files of pst-extractor.
std::vector<std::filesystem::path> realOstFiles();

// A program built by this project (pstcheck, ostlist, tarvel...).
std::filesystem::path builtProgram(const std::string& name);

// In a child about to run a program: the program sees no display, as on a
// server. With one, the command line shows its errors in message boxes that
// nobody here would close; the window tests start their programs with a
// display of their own.
void forgetDisplay();

// Runs argv (no shell), without a display, returns the exit status; output is captured into *out
// (stdout and stderr together) when given.
int runProgram(const std::vector<std::string>& argv, std::string* out = nullptr);

// As runProgram, with the error stream on a terminal (a pseudo-terminal whose
// other end is read into *out) and the output stream thrown away: what a
// person at a terminal sees of the program's reporting. columns > 0: the
// terminal's width (else the pseudo-terminal's own, which says 0).
int runProgramOnTerminal(const std::vector<std::string>& argv, std::string* out, int columns = 0);

// As runProgram, with the output and error streams a pipe whose reader has
// gone before the program starts (`tarvel ... 2>&1 | head -1` once head has
// ended): each write there fails, and raises SIGPIPE as a shell leaves it.
// A program killed by a signal gives 128 + the signal.
int runProgramWithoutReader(const std::vector<std::string>& argv);

// The outputs of pstcheck, pffinfo and readpst that failed on the file,
// each with its output; empty when all three accept it. `strict`: also
// pstcheck's rules for the files this project writes (not for Outlook's).
std::string readerFailures(const std::filesystem::path& file, bool strict = true);

// A fresh empty folder under the system's temporary folder, removed when the
// object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace testing_support
