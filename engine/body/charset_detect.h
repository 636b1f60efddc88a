#pragma once
// Guessing the character set of an HTML text that names none, with ICU's
// charset detector (markup is filtered out before the statistics run).

#include <QByteArray>
#include <QString>

#include <optional>

namespace body {

// The Windows code page ICU finds most likely for the bytes; empty when it
// finds none we can decode.
std::optional<int> detectCodePage(const QByteArray& bytes);

// Decodes bytes of an unknown character set. A Western guess is tried as UTF-8
// first (ICU and Windows take valid UTF-8 for Western text when markup
// dominates), falling back to Windows-1252 when the bytes are not UTF-8; a
// UTF-8 guess that fails strict decoding is decoded leniently; any other guess
// that fails leaves the text as read (fallbackText).
QString DetectCharsetAndDecode(const QByteArray& bytes, const QString& fallbackText);

}  // namespace body
