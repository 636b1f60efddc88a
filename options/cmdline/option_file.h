#pragma once
// Option files: one key a line, "name=value" or a switch "-name"; empty lines
// and lines beginning with ";" are skipped; nothing is trimmed, and a value
// is never split. Names may be a key's short or long name, or a positional
// ("%1=/in/a.ost"). Keys already given (on the command line, or on an
// earlier line of the file) win.

#include <QString>
#include <QStringList>

namespace options {

// The most keys an option file may hold. Real ones hold a few dozen; a file of
// more is refused while it is read, before merging its keys costs seconds.
inline constexpr int kMaxOptionFileKeys = 50000;

// Adds the file's keys to the entries ("name=value", names compared without
// regard to case), then removes the "optionfile" entry. Throws
// foundation::EFOpenError when the file cannot be read, or is larger or holds
// more keys than an option file can; the entries are then left as they were.
void MergeOptionFile(const QString& fileName, QStringList& entries);

}  // namespace options
