#pragma once
// The plain message dialog of the pages and the start-up: a modal message
// with one OK button. Without a display (no window system) the text goes
// to the error stream instead.

#include "engine/converter/task_controller.h"

#include <QString>
#include <qnamespace.h>

class QWidget;

namespace app {

// True when the program runs with a window system that a person sees.
bool HasDisplay();

// The platforms that draw into memory only (offscreen, minimal): a window
// there waits for an answer nobody can give.
bool IsUnseenPlatform(const QString& platformName);

// Called once the application exists, with its platform's name: on an
// unseen platform the program's own reports are text on the error stream,
// as without a display. The window tests, which drive their windows on the
// offscreen platform, do not call it.
void SetProgramPlatform(const QString& platformName);

// The text is translated, and every "/n" in it becomes a line break.
void ShowMessageDialog(const QString& text, engine::TMsgDlgType type, QWidget* parent = nullptr);

// The message box of ShowMessageDialog with the text exactly as given (not
// translated, "/n" kept: a path stays whole). Rich text shows its link,
// which opens when clicked; without a display the text without its marks
// goes to the error stream.
void ShowMessageBox(const QString& text, engine::TMsgDlgType type, Qt::TextFormat format, QWidget* parent = nullptr);

// The text as ShowMessageDialog shows it.
QString MessageDialogText(const QString& text);

// Writes the message to the error stream, and shows it in an error box
// when there is a display.
void ReportException(const QString& message);

}  // namespace app
