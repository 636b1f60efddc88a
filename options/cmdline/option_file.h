#pragma once
// Option files: one key a line, "name=value" or a switch "-name"; empty lines
// and lines beginning with ";" are skipped; nothing is trimmed, and a value
// is never split. Names may be a key's short or long name, or a positional
// ("%1=/in/a.ost"). Keys already given (on the command line, or on an
// earlier line of the file) win.

#include <QString>
#include <QStringList>

namespace options {

// Adds the file's keys to the entries ("name=value", names compared without
// regard to case), then removes the "optionfile" entry. Throws
// foundation::EFOpenError when the file cannot be read.
void MergeOptionFile(const QString& fileName, QStringList& entries);

}  // namespace options
