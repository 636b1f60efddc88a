#pragma once
// Applying one command-key value to the published property it is bound to:
// switches (empty values) turn Booleans and two-valued enumerations on, or
// off through their ":off" form; sets take member names ("[a, b]" or "a,b");
// enumerations take member names or alias values; numbers are read strictly;
// floats take "," or "." as the decimal separator. A value that the property
// cannot take, a set member or an enumeration value that names nothing,
// raises EInvalidCommandKeyValue naming the value and the key; nothing is
// changed then.

#include "options/cmdline/command_record.h"

#include <QMetaProperty>
#include <QObject>
#include <QString>

namespace options {

// name: the key as written (it may carry ":off" or ":on").
void SetKeyValue(QObject& owner, const QMetaProperty& property, const TCommandRecord& record, const QString& name,
                 const QString& value);

}  // namespace options
