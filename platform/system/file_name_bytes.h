#pragma once
// File names are bytes on Linux, and not every name is UTF-8. The program
// holds names as QString; a byte that is no part of a UTF-8 character is kept
// as the lone low surrogate U+DC00 + byte (U+DC80 to U+DCFF, never after a
// high surrogate), so a name read from argv or a file loses none of its bytes
// and cannot turn into another name. Qt's own QFile::encodeName/decodeName
// turn such bytes into U+FFFD: a name goes to the system through
// EncodeFileName (see file_calls.h), never through a QFile or QDir call.

#include <QByteArray>
#include <QString>

namespace sys {

// UTF-8 text, each byte of an invalid sequence kept as its surrogate.
QString DecodeFileName(const QByteArray& bytes);

// The bytes DecodeFileName made the name from. A surrogate that no decoded
// name holds (one outside U+DC80 to U+DCFF, or a high one without its low
// half) is written in UTF-8's form for its value, never as U+FFFD, so that it
// cannot name the file a real U+FFFD does.
QByteArray EncodeFileName(const QString& name);

// Whether the name holds a byte that is not UTF-8 (see DecodeFileName).
bool HasRawBytes(const QString& name);

// The name as it is printed: a kept byte, and a control character that a
// terminal would act on, written as \xNN; everything else as it stands.
QString PrintableFileName(const QString& name);

// Text that may hold names (a log line, a message), printable as UTF-8: each
// kept byte written as \xNN, everything else, line breaks too, as it stands.
QString PrintableText(const QString& text);

// The name as patterns match it: QRegularExpression takes valid UTF-16 only
// and matches nothing in a name that holds a lone surrogate, so each kept
// byte becomes the private-use character U+F700 + byte, one character that
// a "?" matches and that only the same byte in a mask matches.
QString MatchableFileName(const QString& name);

}  // namespace sys
