/*
 * Writes a snapshot of an options object through an XML store, throwing when a store call fails
 * here.
 */
#include "options/properties_dump.h"

#include "foundation/files/temp_names.h"
#include "foundation/xml/xml_ini_store.h"
#include "options/custom_properties.h"

namespace options {

void DumpPropertiesXML(const QObject* object)
{
    const auto* options = qobject_cast<const TCustomProperties*>(object);
    if (!options)
        return;
    const foundation::IXMLIniPtr ini = foundation::TXMLIni::Create(foundation::GetTempDir() +
                                                                   QStringLiteral("Properties.xml"));
    bool opened = false;
    foundation::throwIfFailed(ini->OpenKey(QStringLiteral("properties"), true, opened));
    // ConvertTypeCmd is named in CmdIgnore, so the saved-property list leaves it out and the value
    // is written separately.
    foundation::throwIfFailed(
        ini->WriteString(QStringLiteral("ConvertType"), QString::fromUtf8(options->GetConvertTypeCmd())));
    options->SaveToIni(*ini);
    bool written = false;
    // Comes last so that it covers both writes.
    foundation::throwIfFailed(ini->Flush(written));
}

}  // namespace options
