#pragma once
// The one exception type of the foundation library. The message is the text the
// caller shows or logs, in UTF-8 through what().

#include <QString>

#include <stdexcept>

namespace foundation {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace foundation
