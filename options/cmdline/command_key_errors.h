#pragma once
// The errors of applying command keys: a name that no key has, and a value
// that the key's property cannot take.

#include <QString>

#include <stdexcept>

namespace options {

class EInvalidCommandKey : public std::runtime_error {
public:
    explicit EInvalidCommandKey(const QString& name)
        : std::runtime_error(("Invalid command key name " + name).toStdString())
    {
    }
};

class EInvalidCommandKeyValue : public std::runtime_error {
public:
    EInvalidCommandKeyValue(const QString& value, const QString& name)
        : std::runtime_error(("invalid value \"" + value + "\" for key " + name).toStdString())
    {
    }
};

}  // namespace options
