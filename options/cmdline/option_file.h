#pragma once
// Option files: one key a line, "name=value" or a switch "-name"; empty lines
// and lines beginning with ";" are skipped; nothing is trimmed, and a value
// is never split. Names may be a key's short or long name, or a positional
// ("%1=/in/a.ost"). Keys already given (on the command line, or on an
// earlier line of the file) win.

#include <QString>
#include <QStringList>

// The lines of a text file: its encoding from a byte-order mark, else UTF-8;
// lines end with CR LF, LF or CR. Throws std::runtime_error naming the file
// and the reason when it cannot be read.
QStringList ReadTextLines(const QString& fileName);

// Adds the file's keys to the entries ("name=value", names compared without
// regard to case), then removes the "optionfile" entry.
void MergeOptionFile(const QString& fileName, QStringList& entries);
