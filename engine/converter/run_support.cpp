/*
 * Looks up UTF-8 texts through the default gettext instance.
 */
#include "engine/converter/run_support.h"

#include "foundation/language/gettext_instance.h"

namespace engine {

QString Translated(const char* text)
{
    return foundation::DefaultInstance().gettext(QString::fromUtf8(text));
}

}  // namespace engine
