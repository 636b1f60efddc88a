#include "engine/converter/tarvel_converter.h"
#include "engine/converter/tarvel_task.h"

namespace engine {

void RegisterTarvelConverter()
{
    ConverterManager().SetTask(
        0, [](TCustomProperties* properties) { return std::make_unique<TTarvelTask>(properties); });
    TTarvelConverter::DefaultWriterFactory() = [](const QString& destination) {
        return std::make_unique<TPSTImport>(destination);
    };
    ConverterClass() = [](TCustomProperties* properties) {
        return std::make_unique<TTarvelConverter>(properties);
    };
}

}  // namespace engine
