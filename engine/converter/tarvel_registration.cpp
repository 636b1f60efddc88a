/*
 * Installs two creators with the converter framework: one that builds a task from its options, set
 * under index 0, and one that builds the converter around the two factories passed in.
 */
#include "engine/converter/tarvel_converter.h"
#include "engine/converter/tarvel_task.h"
#include "engine/options/tarvel_properties.h"

#include <stdexcept>

namespace engine {

using options::TCustomProperties;

void RegisterTarvelConverter(TTarvelConverter::TWriterFactory writerFactory,
                             TTarvelConverter::TWriterFactory serverFactory)
{
    ConverterManager().SetTask(0,
                               [](TCustomProperties* properties) { return std::make_unique<TTarvelTask>(properties); });
    ConverterClass() = [writerFactory = std::move(writerFactory),
                        serverFactory = std::move(serverFactory)](TCustomProperties* properties) {
        // The framework hands every converter its options as the base class.
        auto* tarvel = dynamic_cast<TTarvelProperties*>(properties);
        // A null pointer fails the cast just as options of another class do, so both end in this
        // exception.
        if (!tarvel)
            throw std::invalid_argument("the converter's options are no Tarvel options");
        return std::make_unique<TTarvelConverter>(tarvel, writerFactory, serverFactory);
    };
}

}  // namespace engine
