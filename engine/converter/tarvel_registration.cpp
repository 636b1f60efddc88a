#include "engine/converter/tarvel_converter.h"
#include "engine/converter/tarvel_task.h"

namespace engine {

void RegisterTarvelConverter(TTarvelConverter::TWriterFactory serverFactory)
{
    ConverterManager().SetTask(
        0, [](TCustomProperties* properties) { return std::make_unique<TTarvelTask>(properties); });
    TTarvelConverter::DefaultWriterFactory() = [](const QString& destination) {
        return std::make_unique<TPSTImport>(destination);
    };
    ConverterClass() = [serverFactory = std::move(serverFactory)](TCustomProperties* properties) {
        return std::make_unique<TTarvelConverter>(properties, TTarvelConverter::TWriterFactory{}, serverFactory);
    };
}

}  // namespace engine
