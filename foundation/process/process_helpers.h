#pragma once
// Starting programs and opening documents and links.

#include "platform/system/process_start.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace foundation {

using sys::ShowCommand;

// Starts `executable` with `parameters` as its argument vector (no shell:
// each entry reaches the program as one argument, blanks and quotes
// included), in `folder` (the caller's when empty). With `wait` returns the
// program's exit status (2147483647 when it has none); without, 0 at once.
// environment: "NAME=value" entries the program gets on top of ours.
// Throws std::system_error when the program cannot be started.
int RunProcess(const QString& executable, const QStringList& parameters, const QString& folder, ShowCommand show,
               bool wait, const QStringList& environment = {});

// Shell result codes: above 32 is success, as with the Windows shell.
inline constexpr int kShellOpenOk = 42;
inline constexpr int kShellFileNotFound = 2;    // the file does not exist
inline constexpr int kShellNoAssociation = 31;  // no program could be started for it

// Opens `file` with the desktop's default program (xdg-open); with
// `parameters` given, `file` is taken as a program and started with them.
// `folder` is the working folder of the started program. Returns a shell
// result code and throws nothing.
int ShellOpen(const QString& file, const QStringList& parameters = {}, const QString& folder = {},
              ShowCommand show = ShowCommand::Normal);

// Opens a web link: with the desktop's default handler, else with a web
// browser, else by showing `message` (or, when empty, "Please, open link
// <CR><link><CR>for more details"). Only http and https links are opened;
// any other link is only shown.
void OpenURL(const QString& link, const QString& message = {});

// Where OpenURL shows its message. The program installs a message box; the
// default writes the text to standard error. Set before other threads run.
void SetOpenURLMessageHandler(std::function<void(const QString& text)> handler);

}  // namespace foundation
