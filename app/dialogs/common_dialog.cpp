/*
 * Sets the font when the dialog is made, translates on the derived class's call and centres the
 * dialog as it is shown.
 */
#include "app/dialogs/common_dialog.h"

#include "app/widgets/translation.h"

#include <QApplication>
#include <QScreen>

namespace app {

TCommonDialog::TCommonDialog(QWidget* parent) : QDialog(parent)
{
    // 13 logical pixels; Qt scales them with the screen.
    QFont dialogFont = font();
    dialogFont.setPixelSize(13);
    setFont(dialogFont);
}

void TCommonDialog::FormCreate()
{
    TranslateComponent(*this);
}

void TCommonDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag is not cleared here: a dialog shown again is centred again unless KeepPlacement was
    // called.
    if (!FCentre)
        return;
    const QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // The active window may be this dialog itself, which gives no place to centre on; the screen
    // is used then.
    const QRect area = owner && owner != this ? owner->frameGeometry()
                                              : (screen() ? screen()->availableGeometry() : QRect());
    if (!area.isEmpty())
        move(area.center() - rect().center());
}

}  // namespace app
