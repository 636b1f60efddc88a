/*
 * Sends each message either to a modal box or, where nobody can see a window, to the error stream.
 * ShowMessageDialog prepares its text with MessageDialogText and passes it to ShowMessageBox,
 * which asks HasDisplay and then either hands over to ProgramWindows or prints. ReportException
 * writes to the stream first and adds a box only when there is a display. The platform's part in
 * that choice is one process-wide flag, set through SetProgramPlatform.
 */
#include "app/dialogs/message_dialog.h"

#include "app/startup/program_windows.h"
#include "app/widgets/translation.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

namespace app {

namespace {

bool g_unseenPlatform = false;

}  // namespace

bool IsUnseenPlatform(const QString& platformName)
{
    // "offscreen:size=..." names the platform and its options.
    const QString name = platformName.section(u':', 0, 0);
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal") ||
           name == QLatin1String("minimalegl");
}

void SetProgramPlatform(const QString& platformName)
{
    g_unseenPlatform = IsUnseenPlatform(platformName);
}

bool HasDisplay()
{
    // Asked by name: the program without a display loads no widget library.
    const QCoreApplication* application = QCoreApplication::instance();
    // ProgramWindows is part of the test because ShowMessageBox calls through its result without
    // checking it again.
    return !g_unseenPlatform && application && application->inherits("QApplication") && ProgramWindows();
}

QString MessageDialogText(const QString& text)
{
    // Translation comes first: the lookup takes the text with its "/n" still in place.
    QString shown = Translate(text);
    shown.replace(QLatin1String("/n"), QLatin1String("\n"));
    return shown;
}

void ShowMessageBox(const QString& shown, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent)
{
    if (!HasDisplay()) {
        QString plain = shown;
        if (format == Qt::RichText)
            plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        std::fprintf(stderr, "%s\n", qPrintable(plain));
        return;
    }
    ProgramWindows()->ShowMessageBox(shown, type, format, parent);
}

void ShowMessageDialog(const QString& text, engine::TMsgDlgType type, QWidget* parent)
{
    ShowMessageBox(MessageDialogText(text), type, Qt::AutoText, parent);
}

void ReportException(const QString& message)
{
    std::fprintf(stderr, "tarvel: %s\n", qPrintable(message));
    std::fflush(stderr);
    // Without a display the box would be the same text once more.
    if (HasDisplay())
        ShowMessageDialog(message, engine::TMsgDlgType::mtError);
}

}  // namespace app
