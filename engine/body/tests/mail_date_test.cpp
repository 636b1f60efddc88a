/*
 * Checks the parsing of mail dates: ParseMailDate() gives the instant as local time and the
 * written zone offset as a fraction of a day. The fixture pins the local zone, on which the
 * expected clock times depend. Text that lacks a needed part gives the current time, while a
 * complete date that cannot exist throws. The last test tries the TEMLDate checks that tell what a
 * single word is.
 */
#include "engine/body/mail_date.h"
#include "testing/qstring_print.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace body {
namespace {

class MailDateParser : public ::testing::Test {
protected:
    // A zone with daylight saving time, so that the offset of the instant
    // matters: New York is UTC-5 in January and UTC-4 in July.
    static void SetUpTestSuite()
    {
        // The 1 replaces a TZ that is already set, and tzset() makes the C library read it again.
        // Both act on the whole process, and nothing here restores the old zone.
        setenv("TZ", "America/New_York", 1);
        tzset();
    }
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// The first two cases differ only in the season: 10:20:30 +0100 is 09:20:30 UTC in both, but
// 04:20:30 in New York in January and 05:20:30 in July. With +0530 the instant is 04:50:30 UTC, so
// the local time is 23:50:30 of the day before. The impossible zone +2575 counts as no offset, not
// as an error.
TEST_F(MailDateParser, ConvertsTheInstantToLocalTime)
{
    const struct {
        const char* text;
        QDateTime instant;
        double offsetHours;
        QTime localTime;
    } cases[] = {
        {"Mon, 5 Jan 2015 10:20:30 +0100", utc(2015, 1, 5, 9, 20, 30), 1, QTime(4, 20, 30)},
        {"Sun, 5 Jul 2015 10:20:30 +0100", utc(2015, 7, 5, 9, 20, 30), 1, QTime(5, 20, 30)},
        {"5 Jan 2015 10:20:30 -0500", utc(2015, 1, 5, 15, 20, 30), -5, QTime(10, 20, 30)},
        // A zone comment after the zone keeps the zone's sign.
        {"5 Jan 2015 10:20:30 -0500 (EST)", utc(2015, 1, 5, 15, 20, 30), -5, QTime(10, 20, 30)},
        {"Tue, 14 Jul 2015 08:00:00 -0700 (PDT)", utc(2015, 7, 14, 15, 0, 0), -7, QTime(11, 0, 0)},
        {"5 Jan 2015 00:00:00 +0000", utc(2015, 1, 5, 0, 0, 0), 0, QTime(19, 0, 0)},
        {"5 Jan 2015 10:20:30 GMT", utc(2015, 1, 5, 10, 20, 30), 0, QTime(5, 20, 30)},
        {"5 Jan 2015 10:20:30 UT", utc(2015, 1, 5, 10, 20, 30), 0, QTime(5, 20, 30)},
        {"5 Jan 2015 10:20:30 est", utc(2015, 1, 5, 15, 20, 30), -5, QTime(10, 20, 30)},
        {"2015 Jan 5 10:20:30 +0530", utc(2015, 1, 5, 4, 50, 30), 5.5, QTime(23, 50, 30)},
        {"Mon, 05-Jan-2015 10:20:30 +0100", utc(2015, 1, 5, 9, 20, 30), 1, QTime(4, 20, 30)},
        {"5 Jan 2015 10:20:30 +2575", utc(2015, 1, 5, 10, 20, 30), 0, QTime(5, 20, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QDateTime dateTime;
        // A value no zone can give, so that an offset the parser fails to write is noticed.
        double offset = 99;
        ParseMailDate(QString::fromLatin1(c.text), dateTime, offset);
        EXPECT_EQ(dateTime.toUTC(), c.instant);
        EXPECT_EQ(dateTime.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(dateTime.time(), c.localTime);
        // The offset is in days: +0100 is 1/24. Such fractions are not exact in a double, hence
        // the tolerance.
        EXPECT_NEAR(offset, c.offsetHours / 24.0, 1e-9);
    }
}

// A two-digit year counts as missing, as do an absent day or time. The clock is read before and
// after the call, and the result must lie between the two readings.
TEST_F(MailDateParser, IncompleteTextGivesTheCurrentTime)
{
    for (const char* text : {"5 Jan 15 10:20:30", "Jan 2015 10:20:30", "5 Jan 2015", "", "garbage"}) {
        SCOPED_TRACE(text);
        QDateTime dateTime;
        double offset = 99;
        const QDateTime before = QDateTime::currentDateTime();
        ParseMailDate(QString::fromLatin1(text), dateTime, offset);
        EXPECT_GE(dateTime, before);
        EXPECT_LE(dateTime, QDateTime::currentDateTime());
        EXPECT_EQ(offset, 0);
    }
}

// All parts are present here, so the current time is no substitute and the caller is told.
TEST_F(MailDateParser, DayTheMonthLacksIsAnError)
{
    QDateTime dateTime;
    double offset = 0;
    EXPECT_THROW(ParseMailDate(QStringLiteral("31 Feb 2015 10:20:30 +0000"), dateTime, offset), MailDateError);
}

// Each check must match the whole word: "10:20:30Z" is no time and "2015abc" no year. A numeric
// zone needs its sign, so "0500" is none. A zone's value is again in days, which makes an offset
// of three and a half hours 3.5 / 24.
TEST(EmlDateTokens, TellTheirKind)
{
    int n = 0;
    QTime t;
    double z = 0;
    EXPECT_TRUE(TEMLDate::IsDay(QStringLiteral("05"), n));
    EXPECT_FALSE(TEMLDate::IsDay(QStringLiteral("105"), n));
    EXPECT_TRUE(TEMLDate::IsMonth(QStringLiteral("dec"), n));
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(TEMLDate::IsDayOfWeek(QStringLiteral("THU")));
    EXPECT_FALSE(TEMLDate::IsTime(QStringLiteral("24:00:00"), t));
    EXPECT_FALSE(TEMLDate::IsTime(QStringLiteral("10:20:30Z"), t));
    EXPECT_TRUE(TEMLDate::IsTime(QStringLiteral("7:05:09"), t));
    EXPECT_EQ(t, QTime(7, 5, 9));
    EXPECT_FALSE(TEMLDate::IsYear(QStringLiteral("2015abc"), n));
    EXPECT_FALSE(TEMLDate::IsTimeZone(QStringLiteral("0500"), z));
    EXPECT_TRUE(TEMLDate::IsTimeZone(QStringLiteral("HNT"), z));
    EXPECT_NEAR(z, -3.5 / 24, 1e-9);
}

}  // namespace
}  // namespace body
