#pragma once
// An interface text through the program's translation: the text itself is
// the catalogue key, and an untranslated text comes back as it stands.

#include "foundation/language/gettext_instance.h"

#include <QString>

namespace app {

inline QString uiText(const char* text)
{
    return foundation::DefaultInstance().gettext(QString::fromUtf8(text));
}

}  // namespace app
