#pragma once
// Date and time macros in a command line: "<DATE>" and "<TIME:hh:nn>" become
// today's date and the current time, each cleaned to stand in a file name
// ("15:30" gives "15_30"). Other text is left as it is.

#include <QDateTime>
#include <QString>

namespace options {

// "<" opens a macro, ">" closes it, ":" separates the name from a format.
// "date" defaults to "yyyymmdd", "time" to "hhnnss"; a macro of any other
// name becomes empty.
QString ProcessDestinationMacro(const QString& cmd);
QString ProcessDestinationMacro(const QString& cmd, const QDateTime& now);

}  // namespace options
