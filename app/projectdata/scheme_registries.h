#pragma once
// What the program has registered, as the scheme check asks it: the wizard
// page frames, the classes of the class manager, the options class and the
// conversion tasks by convert type number. The registries themselves live
// with the wizard and the converter framework, which implement this.

#include <QString>

#include <memory>

namespace app {

// Turns a convert type value of the scheme into the number of its task,
// through an options object of the registered options class.
class IConvertTypeMapper {
public:
    virtual ~IConvertTypeMapper() = default;
    // Sets the options' convert type from the text and gives its ordinal
    // plus the options class's convert type origin.
    virtual int taskNumber(const QString& convertTypeValue) = 0;
};

class ISchemeRegistries {
public:
    virtual ~ISchemeRegistries() = default;
    // A wizard page frame registered under that scheme name.
    virtual bool hasPageClass(const QString& name) const = 0;
    // A class registered with the class manager.
    virtual bool hasClass(const QString& name) const = 0;
    // Null when no options class is registered or its objects have no
    // convert type property.
    virtual std::unique_ptr<IConvertTypeMapper> createConvertTypeMapper() const = 0;
    virtual bool hasTask(int convertType) const = 0;
};

}  // namespace app
