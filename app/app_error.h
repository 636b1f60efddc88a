#pragma once
// The exception type of the program's own code: the message is the text the
// user is shown.

#include <QString>

#include <stdexcept>

namespace app {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace app
