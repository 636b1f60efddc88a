#pragma once
// The plain message dialog of the pages and the start-up: a modal message
// with one OK button. Without a display (no window system) the text goes
// to the error stream instead.

#include "engine/converter/task_controller.h"

#include <QString>
#include <qnamespace.h>

class QWidget;

namespace app {

// True when the program runs with a window system.
bool HasDisplay();

// The text is translated, and every "/n" in it becomes a line break.
void ShowMessageDialog(const QString& text, engine::TMsgDlgType type, QWidget* parent = nullptr);

// The message box of ShowMessageDialog with the text exactly as given (not
// translated, "/n" kept: a path stays whole). Rich text shows its link,
// which opens when clicked; without a display the text without its marks
// goes to the error stream.
void ShowMessageBox(const QString& text, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent = nullptr);

// The text as ShowMessageDialog shows it.
QString MessageDialogText(const QString& text);

// Writes the message to the error stream and shows it in an error box.
void ReportException(const QString& message);

}  // namespace app
