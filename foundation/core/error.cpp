#include "foundation/core/error.h"

#include "platform/system/file_name_bytes.h"

namespace foundation {

// what() is UTF-8, which a kept byte of a name has no form in.
Error::Error(const QString& message) : std::runtime_error(sys::PrintableText(message).toStdString()) {}

EListError::EListError(qsizetype index) : Error(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

EFCreateError::EFCreateError(const QString& fileName, const QString& reason)
    : Error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason))
{
}

EFOpenError::EFOpenError(const QString& fileName, const QString& reason)
    : Error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason))
{
}

}  // namespace foundation
