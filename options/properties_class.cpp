/*
 * Keeps the program's options factory in a function-local static, built on first use, and calls it
 * for command-line and print runs.
 */
#include "options/properties_class.h"

namespace options {

TPropertiesClass& PropertiesClass()
{
    static TPropertiesClass options;
    return options;
}

std::unique_ptr<TCustomProperties> CreatePropertiesCmd(QObject* parent)
{
    if (!PropertiesClass())
        return nullptr;
    // The result is dereferenced next, so a factory must return an object.
    std::unique_ptr<TCustomProperties> options = PropertiesClass()(parent);
    TCustomProperties::MarkCreatedCmd(*options);
    return options;
}

std::unique_ptr<TCustomProperties> CreatePropertiesPrint(QObject* parent)
{
    if (!PropertiesClass())
        return nullptr;
    std::unique_ptr<TCustomProperties> options = PropertiesClass()(parent);
    options->SetPreview(true);
    return options;
}

}  // namespace options
