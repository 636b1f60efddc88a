#pragma once
// Turning any text (a mail subject, a folder name, a macro value) into a name
// that can be used as one file name on any file system.

#include <QString>

namespace foundation {

// Flags of ValidateFileName; combine with "|".
enum ValidateFileNameFlag : unsigned {
    vfLimitLength = 1,  // at most 255 characters (123 with vfStrict), less `reserve`
    vfStrict = 2,       // also replace # % & + { } ~ and the second of two dots
    vfPlainAscii = 4,   // replace every non-ASCII character by "_"
};

// Trims blanks and control characters, replaces the characters no Windows or
// POSIX file system accepts in a name (0-31 " * / : < > ? \ |) by "_",
// removes left-to-right marks (U+200E) and trailing "..." runs, and applies
// the flags. The result never holds a delimiter and is never "." or ".."
// (those become "_" and "._"), so it cannot leave the folder it is put in.
// With vfLimitLength an over-long name keeps its extension and loses the end
// of its stem.
QString ValidateFileName(const QString& name, unsigned flags = vfLimitLength, int reserve = 0);

}  // namespace foundation
