#pragma once
// Exceptions raised by the foundation library. Every one derives from
// foundation::Error, so a caller that reports failures can catch them all.

#include <QString>

#include <stdexcept>

namespace foundation {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    // The message as the user sees it (what() holds it in UTF-8).
    QString message() const { return QString::fromUtf8(what()); }
};

// A position outside a list or table: "List index out of bounds (N)".
class EListError : public Error {
public:
    explicit EListError(qsizetype index);
};

// A file that could not be created: "Cannot create file "NAME". REASON".
class EFCreateError : public Error {
public:
    EFCreateError(const QString& fileName, const QString& reason);
};

// A file that could not be opened for reading: "Cannot open file "NAME". REASON".
class EFOpenError : public Error {
public:
    EFOpenError(const QString& fileName, const QString& reason);
};

}  // namespace foundation
