/*
 * Sets up the options at start-up: first the disposal of "folder_path" data, then the factory that
 * creates TTarvelProperties under the given parent.
 */
#include "engine/options/tarvel_options_registration.h"

#include "engine/options/folder_path.h"
#include "engine/options/tarvel_properties.h"
#include "options/properties_class.h"

namespace engine {

using options::PropertiesClass;
using options::TCustomProperties;

void RegisterTarvelProperties()
{
    RegisterFolderPathInfo();
    PropertiesClass() = [](QObject* parent) -> std::unique_ptr<TCustomProperties> {
        return std::make_unique<TTarvelProperties>(parent);
    };
}

}  // namespace engine
