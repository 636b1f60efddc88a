#pragma once
// The modal message box of ShowMessageBox with a display: the text as
// given, an icon after its type, one OK button.

#include "engine/converter/task_controller.h"

#include <QString>
#include <qnamespace.h>

class QWidget;

class QMessageBox;

namespace app {

// Widens box so that a title bar can show its whole title beside the
// window's buttons: a window manager cuts a title that does not fit
// ("Pello…arvel") in a box only as wide as a short text.
void FitTitle(QMessageBox& box);

void ShowMessageBoxWindow(const QString& shown, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent);

}  // namespace app
