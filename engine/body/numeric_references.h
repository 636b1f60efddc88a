#pragma once
// Writing text as pure ASCII HTML: every character of code 128 or above as a
// numeric character reference.

#include <QString>
#include <QStringView>

namespace body {

// "&#" + decimal code point + ";" for every character of code 128 or above;
// a surrogate pair gives one reference to its code point.
QString HtmlEncodeNonAscii(QStringView text);

}  // namespace body
