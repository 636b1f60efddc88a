#pragma once
// HTML escaping of text for the generated help and key pages.

#include <QString>
#include <QStringView>

namespace foundation {

// Blank, "/" to "9", ";", "=", and letters A-Z and a-z are copied; the double
// quote, "&", "<" and ">" become entities (copied as they are with keepMarkup);
// the character of code 1 is dropped; every other character becomes a
// numeric character reference (one per code point).
QString HTMLEncode(QStringView text, bool keepMarkup);

}  // namespace foundation
