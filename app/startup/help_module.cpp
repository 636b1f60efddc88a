/*
 * Builds the about text and shows it on standard output or, with a display, leaves the about box
 * to the program windows.
 */
#include "app/startup/help_module.h"

#include "app/dialogs/message_dialog.h"
#include "app/startup/product.h"
#include "app/startup/program_windows.h"
#include "app/widgets/translation.h"

#include <QCoreApplication>

#include <cstdio>

namespace app {

QString AboutText()
{
    return ApplicationTitle() + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n') +
           Translate(QStringLiteral("Converts Outlook OST files into PST files.")) + QLatin1Char('\n');
}

void TStartupHelpModule::ShowAbout()
{
    if (!HasDisplay()) {
        std::fputs(qPrintable(AboutText()), stdout);
        // Flushed at once, so the text does not wait in the buffer.
        std::fflush(stdout);
        return;
    }
    ProgramWindows()->ShowAboutBox();
}

}  // namespace app
