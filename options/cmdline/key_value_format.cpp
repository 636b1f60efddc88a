/*
 * Formats one value by a pattern with a single % specifier. The value's type is first sorted into
 * integer, float or text, then the pattern is copied character by character and the specifier is
 * replaced when it suits that kind. A second specifier, an unfinished one or one of the wrong kind
 * raises an error, while a pattern without a specifier comes back as plain text.
 */
#include "options/cmdline/key_value_format.h"

#include <QDateTime>
#include <QLocale>

#include <stdexcept>

namespace options {

namespace {

enum class Kind { Integer, Float, Text };

Kind kindOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    // An invalid QVariant counts as an integer and so prints as 0, since toInt gives 0 for it.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Kind::Text;
    default:
        throw std::runtime_error("Unsuported variant type");
    }
}

}  // namespace

QString FormatOneValue(const QString& pattern, const QVariant& value)
{
    // The type is checked before the pattern is read, so an unsupported one raises even if the
    // pattern never uses the value.
    const Kind kind = kindOf(value);
    const auto incompatible = [&pattern]() {
        return std::runtime_error(("Format '" + pattern + "' invalid or incompatible with argument").toStdString());
    };
    QString result;
    bool used = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%') {
            result += c;
            continue;
        }
        // A doubled sign is a literal one and does not count as the specifier: "%d%%" with 50
        // gives "50%".
        if (i + 1 < pattern.size() && pattern.at(i + 1) == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        const bool left = j < pattern.size() && pattern.at(j) == u'-';
        if (left)
            ++j;
        int width = 0;
        while (j < pattern.size() && pattern.at(j).isDigit())
            width = width * 10 + pattern.at(j++).digitValue();
        // -1 means that no precision was written, which differs from 0: a point without digits, as
        // in "%.f", asks for no decimals.
        int precision = -1;
        if (j < pattern.size() && pattern.at(j) == u'.') {
            precision = 0;
            ++j;
            while (j < pattern.size() && pattern.at(j).isDigit())
                precision = precision * 10 + pattern.at(j++).digitValue();
        }
        if (j >= pattern.size() || used)
            throw incompatible();
        const QChar type = pattern.at(j).toLower();
        QString text;
        if ((type == u'd' || type == u'x') && kind == Kind::Integer) {
            text = QString::number(value.toInt(), type == u'x' ? 16 : 10).toUpper();
            if (type == u'd')
                text = text.toLower();
        } else if ((type == u'f' || type == u'e' || type == u'g' || type == u'n' || type == u'm') &&
                   kind == Kind::Float) {
            const char form = type == u'e' ? 'e' : type == u'g' ? 'g' : 'f';
            // Without a written precision, "g" takes 15 digits and the other float forms 2, so
            // "%f" turns 1.5 into "1.50".
            const int digits = precision >= 0 ? precision : (type == u'g' ? 15 : 2);
            text = type == u'n' || type == u'm' ? QLocale::c().toString(value.toDouble(), 'f', digits)
                                                : QString::number(value.toDouble(), form, digits);
        } else if (type == u's' && kind == Kind::Text) {
            text = value.toString();
            // For text the precision is the greatest length: "%.3s" keeps the first three
            // characters.
            if (precision >= 0)
                text.truncate(precision);
        } else {
            throw incompatible();
        }
        // The width is a minimum, and longer text is not cut. With 42, "%5d" puts three blanks in
        // front and "%-5d" puts them behind.
        result += left ? text.leftJustified(width) : text.rightJustified(width);
        used = true;
        // Moves to the specifier's letter, so that the loop goes on with the character after it.
        i = j;
    }
    return result;
}

}  // namespace options
