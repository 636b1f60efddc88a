#include "app/dialogs/message_box_window.h"

#include "app/startup/product.h"

#include <QMessageBox>

namespace app {

void ShowMessageBoxWindow(const QString& shown, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent)
{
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
    box.setTextFormat(format);
    // The text can be selected and copied, to pass an error on.
    Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    if (format == Qt::RichText)
        flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    box.setTextInteractionFlags(flags);
    box.exec();
}

}  // namespace app
