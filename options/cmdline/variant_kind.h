#pragma once
// Whether a property value holds a number (Booleans included), as the key
// tables read and write them.

#include <QMetaType>
#include <QVariant>

namespace options {

inline bool IsNumberOrBool(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

}  // namespace options
