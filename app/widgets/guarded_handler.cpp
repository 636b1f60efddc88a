/*
 * Passes the message to the running TProgramApplication; when there is none, or the application is
 * of another class, prints it instead.
 */
#include "app/widgets/guarded_handler.h"

#include "app/startup/program_application.h"

#include <cstdio>

namespace app {

void ReportHandlerError(const QString& message)
{
    if (auto* application = qobject_cast<TProgramApplication*>(QCoreApplication::instance()))
        application->ReportError(message);
    else
        std::fprintf(stderr, "tarvel: %s\n", qPrintable(message));
}

}  // namespace app
