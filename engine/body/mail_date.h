#pragma once
// A lenient reader of the date of a mail header (RFC 5322 "Date:", and the
// many forms mailers wrote before it): day, month name, time, year and zone
// are picked out of the text in any order.

#include <QDateTime>
#include <QString>
#include <QTime>

#include <stdexcept>

namespace body {

// A day and month that form no date ("31 Feb 2015").
class MailDateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sets dateTime to the local time of the text's instant and zoneOffset to the
// zone's offset as a fraction of a day (+0100 gives 1/24). Without a day,
// month, year and time the text gives the current local time and 0.
// Throws MailDateError for a day the month lacks.
void ParseMailDate(const QString& text, QDateTime& dateTime, double& zoneOffset);

// The token classes of the parser; each out value is set only on success.
class TEMLDate {
public:
    static bool IsDay(const QString& token, int& day);
    static bool IsDayOfWeek(const QString& token);
    static bool IsMonth(const QString& token, int& month);
    static bool IsTime(const QString& token, QTime& time);
    static bool IsTimeZone(const QString& token, double& offset);
    static bool IsYear(const QString& token, int& year);
};

}  // namespace body
