#pragma once
// Escaping text for markup: the entity references of the characters that
// XML and HTML give a meaning (the settings file, rendered bodies), and the
// HTML escaping of the generated help and key pages.

#include <QLatin1String>
#include <QString>
#include <QStringView>

namespace foundation {

// "&quot;", "&amp;", "&lt;" or "&gt;" for the double quote, "&", "<" and ">";
// empty for every other character. Inline: renderers ask it of every
// character they write.
inline QLatin1String markupEntity(char16_t c)
{
    switch (c) {
    case '"':
        return QLatin1String("&quot;");
    case '&':
        return QLatin1String("&amp;");
    case '<':
        return QLatin1String("&lt;");
    case '>':
        return QLatin1String("&gt;");
    default:
        return {};
    }
}

// The text with those four characters written as their entity references;
// everything else as it is.
QString escapeMarkup(QStringView text);

// Blank, "/" to "9", ";", "=", and letters A-Z and a-z are copied; the double
// quote, "&", "<" and ">" become entities (copied as they are with keepMarkup);
// the character of code 1 is dropped; every other character becomes a
// numeric character reference (one per code point).
QString HTMLEncode(QStringView text, bool keepMarkup);

}  // namespace foundation
