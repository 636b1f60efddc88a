#include "options/properties_dump.h"

#include "foundation/files/temp_names.h"
#include "foundation/xml/xml_ini_store.h"
#include "options/custom_properties.h"

namespace options {

namespace {

void check(const foundation::IniStatus& status)
{
    if (!status)
        throw foundation::Error(status.message());
}

}  // namespace

void DumpPropertiesXML(const QObject* object)
{
    const auto* options = qobject_cast<const TCustomProperties*>(object);
    if (!options)
        return;
    const foundation::IXMLIniPtr ini =
        foundation::TXMLIni::Create(foundation::GetTempDir() + QStringLiteral("Properties.xml"));
    bool opened = false;
    check(ini->OpenKey(QStringLiteral("properties"), true, opened));
    check(ini->WriteString(QStringLiteral("ConvertType"), QString::fromUtf8(options->GetConvertTypeCmd())));
    options->SaveToIni(*ini);
    bool written = false;
    check(ini->Flush(written));
}

}  // namespace options
