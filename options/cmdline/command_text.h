#pragma once
// Command lines as text: option-file lines and generated command lines are
// written and read with the quoting rules of a POSIX shell, so that a line
// read back gives the same arguments that were written.

#include <QString>
#include <QStringList>

namespace options {

// Splits one line into arguments: blanks and tabs separate; single quotes keep
// everything up to the next single quote; double quotes keep everything but
// a backslash-escaped ", \, $ or `; outside quotes a backslash keeps the next
// character. An unterminated quote runs to the end of the line.
QStringList splitCommandText(const QString& line);

// One argument quoted so that a POSIX shell (and splitCommandText) reads it
// back unchanged; plain words stay as they are.
QString quoteCommandArgument(const QString& argument);

// The arguments quoted and joined with blanks.
QString joinCommandArguments(const QStringList& arguments);

}  // namespace options
