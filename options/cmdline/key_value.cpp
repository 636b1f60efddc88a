/*
 * Writes the text of a command key to a Qt property. SetKeyValue first deals with empty values
 * that act as switches, then hands the rest to setSet, setEnum or setValue by the kind of
 * property. Where the key has a value format, the text goes through it first, so the setters may
 * get a number instead of a word. The setters report failure by returning false, and SetKeyValue
 * turns that into the exception.
 */
#include "options/cmdline/key_value.h"

#include "options/cmdline/command_key_errors.h"
#include "options/cmdline/decimal_text.h"
#include "options/cmdline/variant_kind.h"

#include <QMetaEnum>

#include <limits>
#include <optional>

namespace options {

namespace {

// Writes an enumeration or set property from its integer value.
bool writeOrdinal(QObject& owner, const QMetaProperty& property, int value)
{
    const QMetaType type = property.metaType();
    // QVariant copies as many bytes as the type has, starting at value, so this form fits just
    // those types that are as large as an int. Other sizes go in as an int and are left to Qt's
    // conversion.
    if (type.sizeOf() == sizeof(int))
        return property.write(&owner, QVariant(type, &value));
    return property.write(&owner, value);
}

// Finds a member by name in either case. A missing name gives nullopt, not 0, because 0 can be the
// value of a real member.
std::optional<int> memberValue(const QMetaEnum& e, const QString& name)
{
    for (int i = 0; i < e.keyCount(); ++i) {
        if (name.compare(QLatin1StringView(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    }
    return std::nullopt;
}

bool isSwitchOff(const TCommandRecord& record, const QString& name)
{
    // A key whose declared short name itself ends in ":off" is on when written that way. Otherwise
    // the suffix decides: for the short name "-kfs", "-kfs:off" is off, while "-kfs" and "-kfs:on"
    // are on.
    return name.compare(record.ShortName, Qt::CaseInsensitive) != 0 && name.endsWith(u":off", Qt::CaseInsensitive);
}

QVariant aliased(const TCommandRecord& record, const QString& text)
{
    return record.Format ? record.Format->Convert(text) : QVariant(text);
}

bool setSet(QObject& owner, const QMetaProperty& property, const TCommandRecord& record, const QString& value)
{
    QString list = value;
    if (list.startsWith(u'['))
        list = list.mid(1, list.size() - 2);
    const QMetaEnum e = property.enumerator();
    int members = 0;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString name = aliased(record, part.trimmed()).toString();
        if (name.isEmpty())
            continue;
        const std::optional<int> member = memberValue(e, name);
        if (!member)
            return false;
        // Members are joined bit by bit, so values 1 and 4 give 5. The property is written after
        // the loop, hence an unknown name leaves it unchanged, and an empty list writes 0, the
        // empty set.
        members |= *member;
    }
    return writeOrdinal(owner, property, members);
}

bool setEnum(QObject& owner, const QMetaProperty& property, const QVariant& v)
{
    const QMetaEnum e = property.enumerator();
    std::optional<int> ordinal;
    if (IsNumberOrBool(v)) {
        // A number counts when some member has that value. A typed "2" that no alias translates is
        // still text and is looked up as a member name below.
        if (e.valueToKey(v.toInt()))
            ordinal = v.toInt();
    } else {
        ordinal = memberValue(e, v.toString().trimmed());
    }
    return ordinal && writeOrdinal(owner, property, *ordinal);
}

bool setValue(QObject& owner, const QMetaProperty& property, const QVariant& v)
{
    const QString text = v.toString().trimmed();
    bool ok = false;
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        // Numbers reach this point through an alias; typed text has to be "true" or "false", so a
        // plain "1" is refused.
        if (IsNumberOrBool(v))
            return property.write(&owner, v.toBool());
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            return property.write(&owner, true);
        if (text.compare(u"false", Qt::CaseInsensitive) == 0)
            return property.write(&owner, false);
        return false;
    case QMetaType::Int:
    case QMetaType::Short: {
        const qlonglong n = IsNumberOrBool(v) ? v.toLongLong(&ok) : text.toLongLong(&ok);
        // The number is read in 64 bits and checked before the cast: 3000000000 is refused, where
        // int(n) alone would change it.
        return ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() &&
               property.write(&owner, int(n));
    }
    case QMetaType::LongLong: {
        const qlonglong n = IsNumberOrBool(v) ? v.toLongLong(&ok) : text.toLongLong(&ok);
        return ok && property.write(&owner, n);
    }
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULongLong: {
        const qulonglong n = IsNumberOrBool(v) ? v.toULongLong(&ok) : text.toULongLong(&ok);
        return ok && property.write(&owner, QVariant(n));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        if (IsNumberOrBool(v))
            return property.write(&owner, v.toDouble());
        const std::optional<double> number = ReadDecimalNumber(v.toString());
        return number && property.write(&owner, *number);
    }
    case QMetaType::QString:
        // Strings keep their outer blanks, unlike the trimmed text used for Booleans and whole
        // numbers.
        return property.write(&owner, v.toString());
    case QMetaType::QByteArray:
        return property.write(&owner, v.toString().toUtf8());
    default:
        return property.write(&owner, v);
    }
}

}  // namespace

void SetKeyValue(QObject& owner, const QMetaProperty& property, const TCommandRecord& record, const QString& name,
                 const QString& value)
{
    bool done = false;
    const bool isBool = property.metaType().id() == QMetaType::Bool;
    // Sets are left out because Qt reports a flag property as an enumeration too. Their empty
    // value goes to setSet, which clears them.
    if (value.isEmpty() && (isBool || (property.isEnumType() && !property.isFlagType()))) {
        if (!isBool) {
            const QMetaEnum e = property.enumerator();
            for (int i = 0; i < e.keyCount(); ++i) {
                if (e.value(i) >= 2)
                    return;  // not a switch: an empty value means nothing
            }
        }
        // A two-valued enumeration gets 1 for on and 0 for off, as a Boolean would.
        const bool on = !isSwitchOff(record, name);
        done = isBool ? property.write(&owner, on) : writeOrdinal(owner, property, on ? 1 : 0);
        if (done)
            return;
    }
    // The set test has to come before the enumeration test, which is also true for sets.
    if (property.isFlagType())
        done = setSet(owner, property, record, value);
    else if (property.isEnumType())
        done = setEnum(owner, property, aliased(record, value));
    else
        done = setValue(owner, property, aliased(record, value));
    if (!done)
        throw EInvalidCommandKeyValue(value, name);
}

}  // namespace options
