/*
 * Saves and loads the options through the same list of persistent properties, so both directions
 * cover the same set, and works out the log folder anew on each call.
 */
#include "options/converter_options.h"

#include "foundation/files/path_text.h"
#include "foundation/files/temp_names.h"
#include "options/property_list.h"

namespace options {

void TConverterOptions::Save(foundation::IXMLIni& ini) const
{
    WritePropertyList(ini, *ListPersistentProperties(*this), *this);
}

void TConverterOptions::Load(foundation::IXMLIni& ini)
{
    ReadPropertyList(ini, *ListPersistentProperties(*this), *this);
}

QString TConverterOptions::LogPath() const
{
    return foundation::AddTrailingDelimiter(FLogPath.isEmpty() ? foundation::GetTempDir() : FLogPath);
}

}  // namespace options
