/*
 * Starts programs and opens files and links through the platform layer, differing in how a failure
 * reaches the caller: as an exception, as a shell result code, or as a message shown to the user.
 * The message handler is one object for the whole process, read and replaced without a lock.
 */
#include "foundation/process/process_helpers.h"

#include "platform/system/desktop_open.h"

#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>

namespace foundation {

namespace {

// Returned by reference so that the setter replaces the very object OpenURL calls.
std::function<void(const QString&)>& messageHandler()
{
    static std::function<void(const QString&)> handler = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    };
    return handler;
}

bool isWebLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

int RunProcess(const QString& executable, const QStringList& parameters, const QString& folder, ShowCommand show,
               bool wait, const QStringList& environment)
{
    return sys::runProcess(executable, parameters, folder, show, wait, environment);
}

int ShellOpen(const QString& file, const QStringList& parameters, const QString& folder, ShowCommand show)
{
    try {
        if (parameters.isEmpty()) {
            // Text containing "://" is taken as a link, for which a file test would fail.
            if (!file.contains(QLatin1String("://")) && !QFileInfo::exists(file))
                return kShellFileNotFound;
            sys::openWithDesktop(file);
        } else {
            sys::runProcess(file, parameters, folder, show, false);
        }
        return kShellOpenOk;
    } catch (const std::system_error& e) {
        // Without parameters a missing file was already ruled out above, so ENOENT here does not
        // mean `file` and counts as having no program for it.
        return e.code().value() == ENOENT && !parameters.isEmpty() ? kShellFileNotFound : kShellNoAssociation;
    }
}

void OpenURL(const QString& link, const QString& message)
{
    if (isWebLink(link)) {
        try {
            sys::openWithDesktop(link);
            // An exception skips this return, and control falls through to the next way of
            // opening.
            return;
        } catch (const std::exception&) {
        }
        try {
            sys::openInBrowser(link);
            return;
        } catch (const std::exception&) {
        }
    }
    messageHandler()(message.isEmpty()
                         ? QStringLiteral("Please, open link \r") + link + QStringLiteral("\rfor more details")
                         : message);
}

// The handler must not be empty: OpenURL calls it unchecked, and an empty std::function throws.
void SetOpenURLMessageHandler(std::function<void(const QString& text)> handler)
{
    messageHandler() = std::move(handler);
}

}  // namespace foundation
