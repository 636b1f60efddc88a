#pragma once
// Errors of the converters' command keys that the run reports as they stand.

#include <QString>

#include <stdexcept>

namespace options {

// A log file name without a folder.
class ELogFileError : public std::runtime_error {
public:
    explicit ELogFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Neither a destination nor a source to derive one from.
class ECanNotConvert : public std::runtime_error {
public:
    explicit ECanNotConvert(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace options
