/*
 * Turns a date-time pattern into text in two passes. The first looks only for a twelve-hour
 * marker, since an hour may be written before the marker is reached. The second walks the pattern
 * from left to right: each round takes quoted text, a marker, a letter field or a plain character,
 * appends its text and moves the index past what it used. A flag carried between rounds decides
 * whether "m" means minutes or the month.
 */
#include "foundation/template/date_time_format.h"

namespace foundation {

namespace {

// At least 1, as the character at `at` matches itself, so the main loop moves on. Case is ignored:
// "Mm" counts as 2. `at` must be a valid index.
int runLength(const QString& p, qsizetype at)
{
    const QChar c = p.at(at).toLower();
    qsizetype end = at;
    while (end < p.size() && p.at(end).toLower() == c)
        ++end;
    return int(end - at);
}

bool startsWithCi(const QString& p, qsizetype at, QLatin1StringView what)
{
    return QStringView(p).mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Whether an "m" run that follows should be read as minutes: the previous
// field written was an hour.
struct State {
    // Set by an hour field and cleared by y, m, d, n and s. Separators, quoted text and the other
    // fields leave it alone, which is why "hh:mm" still reads minutes behind the colon.
    bool afterHour = false;
};

}  // namespace

QString FormatDateTimePattern(const QString& pattern, const QDateTime& value, const QLocale& locale)
{
    const QDate date = value.date();
    const QTime time = value.time();
    bool twelveHour = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (startsWithCi(pattern, i, QLatin1StringView("am/pm")) ||
            startsWithCi(pattern, i, QLatin1StringView("a/p"))) {
            twelveHour = true;
            break;
        }
    }

    QString out;
    State st;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar ch = pattern.at(i);
        const QChar lower = ch.toLower();
        if (ch == u'"' || ch == u'\'') {
            // Only the same quote character closes the text, so one kind can stand inside the
            // other; without a closing one the rest of the pattern is copied.
            const qsizetype close = pattern.indexOf(ch, i + 1);
            const qsizetype stop = close < 0 ? pattern.size() : close;
            out += QStringView(pattern).mid(i + 1, stop - i - 1);
            i = close < 0 ? pattern.size() : close + 1;
            continue;
        }
        // Tested ahead of the single letters, or the "m" in the marker would be written as a month
        // or minutes.
        if (startsWithCi(pattern, i, QLatin1StringView("am/pm"))) {
            const bool pm = time.hour() >= 12;
            out += pm ? QStringLiteral("pm") : QStringLiteral("am");
            i += 5;
            continue;
        }
        if (startsWithCi(pattern, i, QLatin1StringView("a/p"))) {
            out += time.hour() >= 12 ? QStringLiteral("p") : QStringLiteral("a");
            i += 3;
            continue;
        }
        const int n = runLength(pattern, i);
        switch (lower.unicode()) {
        case u'y':
            out += n <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            st.afterHour = false;
            break;
        case u'm':
            // A run of three or more stays a month name even after an hour. In "hh:mm mm" the
            // first run gives minutes and clears the flag, so the second gives the month.
            if (st.afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute())
                              : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            } else if (n == 3) {
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += locale.monthName(date.month(), QLocale::LongFormat);
            }
            st.afterHour = false;
            break;
        case u'd':
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            else if (n == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                out += locale.toString(date, QLocale::ShortFormat);
            else
                out += locale.toString(date, QLocale::LongFormat);
            st.afterHour = false;
            break;
        case u'h': {
            int hour = time.hour();
            if (twelveHour) {
                // 17 becomes 5; midnight and noon both leave 0, which a twelve-hour clock shows as
                // 12.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
            st.afterHour = true;
            // Uses up two letters at most and leaves the rest to the next round: "hhh" at 7
            // o'clock gives "07" and then "7".
            i += qMin(n, 2);
            continue;
        }
        case u'n':
            out += n == 1 ? QString::number(time.minute())
                          : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
            st.afterHour = false;
            i += qMin(n, 2);
            continue;
        case u's':
            out += n == 1 ? QString::number(time.second())
                          : QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
            st.afterHour = false;
            i += qMin(n, 2);
            continue;
        case u'z':
            // 42 milliseconds give "42" for one or two letters and "042" from three on.
            out += n < 3 ? QString::number(time.msec())
                         : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            i += qMin(n, 3);
            continue;
        case u'c':
            out += locale.toString(date, QLocale::ShortFormat) + u' ' + locale.toString(time, QLocale::LongFormat);
            i += 1;
            continue;
        case u't':
            out += locale.toString(time, n >= 2 ? QLocale::LongFormat : QLocale::ShortFormat);
            i += qMin(n, 2);
            continue;
        default:
            out += ch;
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

}  // namespace foundation
