#include "app/dialogs/message_dialog.h"

#include "app/startup/program_windows.h"
#include "app/widgets/translation.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

namespace app {

bool HasDisplay()
{
    // Asked by name: the program without a display loads no widget library.
    const QCoreApplication* application = QCoreApplication::instance();
    return application && application->inherits("QApplication") && ProgramWindows();
}

QString MessageDialogText(const QString& text)
{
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
    ShowMessageDialog(message, engine::TMsgDlgType::mtError);
}

}  // namespace app
