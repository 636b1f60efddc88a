#pragma once
// The interface translation of windows: every user-visible text passes
// through the catalogue with the text itself as the key. A window keeps
// the texts it was made with, so that a later language switch translates
// from those and not from an earlier translation.

#include "foundation/language/gettext_instance.h"

#include <QString>

class QWidget;

namespace app {

// The text in the current interface language.
inline QString Translate(const QString& text)
{
    return foundation::translated(text);
}

// Translates the window title and the texts of the widget's labels,
// buttons, group boxes and actions, and of its children.
void TranslateComponent(QWidget& widget);
// As TranslateComponent; the name says the widget was translated before.
inline void RetranslateComponent(QWidget& widget)
{
    TranslateComponent(widget);
}

}  // namespace app
