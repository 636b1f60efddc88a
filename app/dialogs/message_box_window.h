#pragma once
// The modal message box of ShowMessageBox with a display: the text as
// given, an icon after its type, one OK button.

#include "engine/converter/task_controller.h"

#include <QString>
#include <qnamespace.h>

class QWidget;

namespace app {

void ShowMessageBoxWindow(const QString& shown, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent);

}  // namespace app
