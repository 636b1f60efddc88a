/*
 * Passes an exception that escapes from event delivery to a replaceable report, and keeps reports
 * from nesting.
 */
#include "app/startup/program_application.h"

#include <cstdio>
#include <exception>

namespace app {

TProgramApplication::TProgramApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    OnException = ReportException;
}

bool TProgramApplication::notify(QObject* receiver, QEvent* event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    // Shown outside the handler: the report runs an event loop of its own.
    ReportError(message);
    return false;
}

void TProgramApplication::ReportError(const QString& message)
{
    // A report's event loop can deliver an event whose handler throws as well, which leads through
    // notify back to here. The flag sends that second error to the error stream instead of opening
    // a box over the first.
    static bool reporting = false;
    if (reporting) {
        std::fprintf(stderr, "tarvel: %s\n", qPrintable(message));
        return;
    }
    reporting = true;
    if (OnException)
        OnException(message);
    reporting = false;
}

}  // namespace app
