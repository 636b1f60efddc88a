#include "app/dialogs/message_dialog.h"

#include "app/startup/product.h"
#include "app/widgets/translation.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>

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

void ShowMessageBox(const QString& shown, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent)
{
    if (!HasDisplay()) {
        QString plain = shown;
        if (format == Qt::RichText)
            plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        std::fprintf(stderr, "%s\n", qPrintable(plain));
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
    box.setTextFormat(format);
    // The text can be selected and copied, to pass an error on.
    Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    if (format == Qt::RichText)
        flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    box.setTextInteractionFlags(flags);
    box.exec();
}

void ShowMessageDialog(const QString& text, engine::TMsgDlgType type, QWidget* parent)
{
    ShowMessageBox(MessageDialogText(text), type, Qt::AutoText, parent);
}

}  // namespace app
