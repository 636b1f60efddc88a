#pragma once
// Date and time patterns in the form users write in destination names and log
// templates: "yyyy-mm-dd", "hhnnss", "dd.mm.yy hh:nn". Letters: y year, m
// month (minutes right after an hour), d day ("ddddd" short date, "dddddd"
// long date), h hour, n minute, s second, z millisecond, "am/pm" and "a/p"
// twelve-hour clock, "c" short date and long time, "t"/"tt" short/long time;
// text in single or double quotes is copied as it stands. The names of days
// and months and the date forms come from the given locale.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace foundation {

QString FormatDateTimePattern(const QString& pattern, const QDateTime& value, const QLocale& locale = QLocale());

}  // namespace foundation
