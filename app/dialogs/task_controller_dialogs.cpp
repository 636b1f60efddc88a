/*
 * Puts the task controller's two questions to the user and turns the clicked button into the
 * controller's answer. Each method builds its own box on the stack, runs it modally and compares
 * the clicked button with the pointers kept from addButton. Nothing is remembered between calls:
 * an answer for all files is only returned, and acting on it is left to the caller.
 */
#include "app/dialogs/task_controller_dialogs.h"

#include "app/dialogs/message_box_window.h"

#include "app/dialogs/message_dialog.h"
#include "app/startup/product.h"
#include "app/widgets/translation.h"

#include <QMessageBox>
#include <QPushButton>

namespace app {

using Overwrite = engine::ITaskControllerDialogs::TOverwriteAnswer;
using NotFound = engine::ITaskControllerDialogs::TNotFoundAnswer;

Overwrite TQtTaskControllerDialogs::AskOverwrite(const QString& Text)
{
    // The stored "/n" is a line break for the reader, as in every message.
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(), MessageDialogText(Text), QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("AskOverwriteDialog"));
    QAbstractButton* yes = box.addButton(QMessageBox::Yes);
    QAbstractButton* no = box.addButton(QMessageBox::No);
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    QAbstractButton* noToAll = box.addButton(QMessageBox::NoToAll);
    QAbstractButton* yesToAll = box.addButton(QMessageBox::YesToAll);
    FitTitle(box);
    // A button with its own text has no standard button code, so the answer is found below by
    // comparing pointers and not from the result of exec.
    QAbstractButton* rename = box.addButton(Translate(QStringLiteral("Auto rename")), QMessageBox::AcceptRole);
    rename->setObjectName(QStringLiteral("btnAutoRename"));
    // addButton with a standard button returns a QPushButton, so the cast holds.
    box.setDefaultButton(static_cast<QPushButton*>(yes));
    // Escape and closing the window count as Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes)
        return Overwrite::Yes;
    if (clicked == no)
        return Overwrite::No;
    if (clicked == cancel)
        return Overwrite::Cancel;
    if (clicked == noToAll)
        return Overwrite::NoToAll;
    if (clicked == yesToAll)
        return Overwrite::YesToAll;
    if (clicked == rename)
        return Overwrite::AutoRename;
    // Reached when clickedButton matches none of the buttons, for instance when it is null because
    // the box ended without a click.
    return Overwrite::Closed;
}

NotFound TQtTaskControllerDialogs::FileNotFound(const QString& Text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), MessageDialogText(Text), QMessageBox::NoButton,
                    m_parent);
    box.setObjectName(QStringLiteral("FileNotFoundDialog"));
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    QAbstractButton* ignore = box.addButton(QMessageBox::Ignore);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == cancel)
        return NotFound::Cancel;
    if (box.clickedButton() == ignore)
        return NotFound::Ignore;
    return NotFound::Closed;
}

}  // namespace app
