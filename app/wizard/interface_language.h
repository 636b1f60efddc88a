#pragma once
// The interface language of the wizard: a two-letter code kept in the
// desktop settings ("Desktop", value "language"), else in the user's
// registry ("SOFTWARE\Fennick", value "language"), else English.

#include "foundation/language/gettext_instance.h"
#include "foundation/xml/xml_ini.h"

#include <QString>

namespace app {

// Switches the translation to the stored language, cut to its first two
// characters, and returns that code. registryFile: the settings file that
// stands for the user's registry; either store may be absent.
QString ApplyLanguage(foundation::IXMLIni* desktop, foundation::IXMLIni* registry,
                      foundation::TGnuGettextInstance& gettext);
// Writes the current language under "Desktop" and flushes the settings.
void StoreLanguage(foundation::IXMLIni& desktop, const foundation::TGnuGettextInstance& gettext);

}  // namespace app
