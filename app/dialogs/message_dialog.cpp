#include "app/dialogs/message_dialog.h"

#include "app/startup/product.h"
#include "app/widgets/translation.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace app {

bool HasDisplay()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString MessageDialogText(const QString& text)
{
    QString shown = Translate(text);
    shown.replace(QLatin1String("/n"), QLatin1String("\n"));
    return shown;
}

void ShowMessageDialog(const QString& text, engine::TMsgDlgType type, QWidget* parent)
{
    const QString shown = MessageDialogText(text);
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", qPrintable(shown));
        return;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
    case engine::TMsgDlgType::mtWarning:
        icon = QMessageBox::Warning;
        break;
    case engine::TMsgDlgType::mtError:
        icon = QMessageBox::Critical;
        break;
    case engine::TMsgDlgType::mtInformation:
        icon = QMessageBox::Information;
        break;
    case engine::TMsgDlgType::mtConfirmation:
        icon = QMessageBox::Question;
        break;
    case engine::TMsgDlgType::mtCustom:
        break;
    }
    QMessageBox box(icon, ApplicationTitle(), shown, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageDialog"));
    // The text can be selected and copied, to pass an error on.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

}  // namespace app
