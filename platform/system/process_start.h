#pragma once
// Starting another program: the Linux stand-in for CreateProcess. The program
// gets an argument vector, never a command line for a shell, so blanks, quotes
// and shell characters in the arguments reach it exactly as given.

#include <QString>
#include <QStringList>

namespace sys {

// How the started program should show itself. Linux has no start-up window
// state, so Hidden is passed as TARVEL_START_HIDDEN=1 in the child's
// environment (and Normal removes that variable from it). A hidden program
// also has no console: its standard streams are /dev/null and it inherits no
// other descriptor.
enum class ShowCommand { Normal, Hidden };

// Result of a waited-for program that ended without an exit status (killed by
// a signal).
inline constexpr int kExitCodeUnknown = 2147483647;

// Starts `executable` with `arguments` (argv[1..]), in `workingFolder` (the
// caller's current folder when empty), with the caller's environment and
// (unless hidden) open inheritable descriptors. An executable without "/" is looked up in PATH; a
// relative path is taken from the caller's current folder.
//
// With wait: blocks until the program ends and returns its exit status (or
// kExitCodeUnknown). Without wait: the program runs on detached (it is never
// left as a zombie of ours) and the result is 0.
//
// environment: "NAME=value" entries that the program gets on top of the
// caller's environment, each replacing a variable of that name.
//
// Throws std::system_error with the errno of the failed step (lookup, fork,
// chdir, exec) when the program cannot be started.
int runProcess(const QString& executable, const QStringList& arguments, const QString& workingFolder, ShowCommand show,
               bool wait, const QStringList& environment = {});

}  // namespace sys
