#pragma once
// File names are bytes on Linux, and not every name is UTF-8. The program
// holds names as QString; a byte that is no part of a UTF-8 character is kept
// as the lone low surrogate U+DC00 + byte (U+DC80 to U+DCFF, never after a
// high surrogate), so a name read from argv or a file loses none of its bytes
// and cannot turn into another name.

#include <QByteArray>
#include <QString>

namespace foundation {

// UTF-8 text, each byte of an invalid sequence kept as its surrogate.
QString DecodeFileName(const QByteArray& bytes);

// Whether the name holds a byte that is not UTF-8 (see DecodeFileName).
bool HasRawBytes(const QString& name);

// Until every open() of the program takes a name's bytes as they are, a name
// that is not UTF-8 would be opened under another one (its bad bytes turned
// into U+FFFD): throws std::runtime_error, naming it as printed, for such a
// name, before any file is touched.
void RequireUTF8Name(const QString& name);

// The name as it is printed: a kept byte, and a control character that a
// terminal would act on, written as \xNN; everything else as it stands.
QString PrintableFileName(const QString& name);

}  // namespace foundation
