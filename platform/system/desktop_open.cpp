/*
 * Both functions start a program through runProcess without waiting for it to end, and a failed
 * start comes back as std::system_error. openWithDesktop has a single candidate and lets that
 * exception through, while openInBrowser catches it to move on to its next candidate.
 */
#include "platform/system/desktop_open.h"

#include "platform/system/file_name_bytes.h"
#include "platform/system/process_start.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace sys {

void openWithDesktop(const QString& target)
{
    // xdg-open takes a leading "-" as an option; a relative name keeps its
    // meaning with "./" in front.
    const QString argument = target.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + target : target;
    runProcess(QStringLiteral("xdg-open"), {argument}, QString(), ShowCommand::Normal, false);
}

void openInBrowser(const QString& url)
{
    QStringList browsers;
    // An empty $BROWSER counts as unset.
    if (const char* browser = std::getenv("BROWSER"); browser && *browser)
        browsers << sys::DecodeFileName(browser);
    browsers << QStringLiteral("sensible-browser") << QStringLiteral("x-www-browser");
    std::system_error lastError(ENOENT, std::generic_category(), "no web browser found");
    for (const QString& browser : browsers) {
        try {
            runProcess(browser, {url}, QString(), ShowCommand::Normal, false);
            return;
        } catch (const std::system_error& e) {
            // Each failure replaces the one before, so the caller sees the last candidate's error.
            lastError = e;
        }
    }
    throw lastError;
}

}  // namespace sys
