#include "foundation/core/error.h"

namespace foundation {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

EListError::EListError(qsizetype index)
    : Error(QStringLiteral("List index out of bounds (%1)").arg(index))
{
}

EFCreateError::EFCreateError(const QString& fileName, const QString& reason)
    : Error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason))
{
}

EFOpenError::EFOpenError(const QString& fileName, const QString& reason)
    : Error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason))
{
}

}  // namespace foundation
