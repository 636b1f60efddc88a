#pragma once
// Opening documents and links with the desktop's default handler: the Linux
// stand-in for the Windows shell's "open" verb.

#include <QString>

namespace sys {

// Hands `target` (a file path or a link) to xdg-open(1) without waiting for
// it. Throws std::system_error when xdg-open cannot be started.
void openWithDesktop(const QString& target);

// Starts a web browser on `url` without waiting: the program named by
// $BROWSER, else sensible-browser(1), else x-www-browser(1). Throws
// std::system_error when none of them can be started.
void openInBrowser(const QString& url);

}  // namespace sys
