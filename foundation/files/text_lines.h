#pragma once
// Reading a text file as a list of lines, as list files and option files
// are read: the encoding from a byte-order mark (UTF-8, UTF-16 or UTF-32),
// else UTF-8, the system's 8-bit code page here; lines end with CR LF, LF or
// CR, and a final line end adds no empty line.

#include <QString>
#include <QStringList>

namespace foundation {

// Throws EFOpenError when the file cannot be read, or when it holds more
// than maxBytes bytes (negative: no limit).
QStringList LoadTextLines(const QString& fileName, qint64 maxBytes = -1);

}  // namespace foundation
