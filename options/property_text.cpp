/*
 * Turns the value of one Qt property into text and reads it back, choosing the form from the
 * property's meta-type. Both directions test for flags first, then for enumerations, then switch
 * on the type id, and the two must stay in step so that saved text loads again. Reading builds a
 * QVariant and writes it once at the end, so text that fails to parse leaves the object as it was.
 * Empty text means that nothing is stored, which is why an empty string and an empty set have
 * visible words of their own.
 */
#include "options/property_text.h"

#include <QLocale>
#include <QMetaEnum>
#include <QStringList>

namespace options {

namespace {

const QString kEmptySet = QStringLiteral("<empty>");
const QString kEmptyText = QStringLiteral("<#0>");

// Enumeration names are matched without regard to case.
int enumValue(const QMetaEnum& e, QStringView name, bool* ok)
{
    for (int i = 0; i < e.keyCount(); ++i) {
        if (name.compare(QLatin1StringView(e.key(i)), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return e.value(i);
        }
    }
    *ok = false;
    // The 0 is a filler, as a real key may have the value 0 too; callers have to look at ok.
    return 0;
}

// With keys a=1, b=2 and c=4, the value 5 passes the tests for 1 and 4 and gives "a,c". A key ab=3
// would be passed over, because 3 & 2 is not 0.
QString setToText(const QMetaEnum& e, int value)
{
    QStringList names;
    for (int i = 0; i < e.keyCount(); ++i) {
        const int bit = e.value(i);
        // Single members only: combined keys would name their members twice.
        if (bit != 0 && (bit & (bit - 1)) == 0 && (value & bit) == bit)
            names.append(QLatin1StringView(e.key(i)));
    }
    return names.isEmpty() ? kEmptySet : names.join(u',');
}

bool textToSet(const QMetaEnum& e, QString text, int* value)
{
    text = text.trimmed();
    if (text.compare(kEmptySet, Qt::CaseInsensitive) == 0) {
        *value = 0;
        return true;
    }
    // Brackets are optional. "[]" leaves an empty text, which splits into no parts and gives 0.
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    int result = 0;
    // Parts of no length are skipped, so "a,,b" reads like "a,b". A part made of blanks is not
    // skipped: it trims to an empty name, matches no key and fails.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        result |= enumValue(e, QStringView(part).trimmed(), &ok);
        if (!ok)
            return false;
    }
    *value = result;
    return true;
}

}  // namespace

bool IsObjectProperty(const QMetaProperty& property)
{
    return property.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

QString PropertyToText(const QObject& object, const QMetaProperty& property)
{
    const QVariant v = property.read(&object);
    // Has to come before the enumeration test: isEnumType is true for flags as well, and
    // valueToKey finds no single key for a mix of members.
    if (property.isFlagType())
        return setToText(property.enumerator(), v.toInt());
    if (property.isEnumType()) {
        const char* key = property.enumerator().valueToKey(v.toInt());
        return key ? QString::fromLatin1(key) : QString::number(v.toInt());
    }
    switch (property.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString s = v.toString();
        return s.isEmpty() ? kEmptyText : s;
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(v.toULongLong());
    case QMetaType::QChar:
        // The decimal code keeps blanks and control characters readable: a tab is stored as "9".
        return QString::number(v.value<QChar>().unicode());
    case QMetaType::Double:
    case QMetaType::Float:
        // QString::number never uses the locale: the decimal point is always ".".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return QString();
    }
}

bool PropertyFromText(QObject& object, const QMetaProperty& property, const QString& stored)
{
    if (stored.isEmpty() || !property.isWritable())
        return true;
    QVariant value;
    bool ok = true;
    if (property.isFlagType()) {
        int bits = 0;
        ok = textToSet(property.enumerator(), stored, &bits);
        value = bits;
    } else if (property.isEnumType()) {
        value = enumValue(property.enumerator(), QStringView(stored).trimmed(), &ok);
    } else {
        switch (property.metaType().id()) {
        case QMetaType::QString:
            // The text is not trimmed here, because blanks at either end belong to the string.
            value = stored.compare(kEmptyText, Qt::CaseInsensitive) == 0 ? QString() : stored;
            break;
        case QMetaType::QByteArray:
            // UTF-8 matches the way QVariant turns a QByteArray into a string when the property is
            // saved.
            value = stored.compare(kEmptyText, Qt::CaseInsensitive) == 0 ? QByteArray() : stored.toUtf8();
            break;
        case QMetaType::Bool:
            if (stored.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
                value = true;
            else if (stored.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
                value = false;
            else
                ok = false;
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar:
        case QMetaType::LongLong:
        case QMetaType::Long:
            value = stored.trimmed().toLongLong(&ok);
            break;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            value = stored.trimmed().toULongLong(&ok);
            break;
        case QMetaType::QChar: {
            bool number = false;
            const uint code = stored.trimmed().toUInt(&number);
            value = QVariant::fromValue(QChar(number && code <= 0xFFFF ? char16_t(code) : u'\0'));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            // QString::toDouble reads the C form whatever the locale.
            value = stored.trimmed().toDouble(&ok);
            break;
        default:
            return true;
        }
    }
    if (!ok)
        return false;
    // Parsing gives wide types such as qlonglong, so the variant is first turned into the
    // property's own type. Enumerations and flags hold an int at this point, which write accepts
    // for them.
    if (!property.isEnumType() && !property.isFlagType() && !value.convert(property.metaType()))
        return false;
    return property.write(&object, value);
}

}  // namespace options
