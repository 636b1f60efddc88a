/*
 * Holds the one factory for import server clients, returned by reference so that assigning to it
 * replaces the throwing default.
 */
#include "engine/converter/import_server_road.h"

#include <stdexcept>

namespace engine {

TServerImportFactory& DefaultServerImportFactory()
{
    static TServerImportFactory factory = []() -> std::unique_ptr<IServerImport> {
        throw std::runtime_error("The PST cannot be written in this process and the import server is not available");
    };
    return factory;
}

}  // namespace engine
