/*
 * Checks the small readers that turn raw store values into dates, node ids and text. The date
 * tests build FILETIME values with filetime(), set a time zone through ZoneGuard and compare the
 * result as text from wall(). The id and text tests need no such setup.
 */
#include "engine/ost/entry_readers.h"
#include "engine/ost/message_store.h"

#include "engine/ost/tests/pff_export.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace engine;

namespace {

// FILETIME of a UTC date-time.
std::uint64_t filetime(int y, int mo, int d, int h, int mi)
{
    const QDateTime t(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
    // A FILETIME counts 100-nanosecond steps from 1601. The constant is the milliseconds from
    // there to 1970, and one millisecond is 10000 steps.
    return static_cast<std::uint64_t>(t.toMSecsSinceEpoch() + 11644473600000LL) * 10000ULL;
}

// TZ belongs to the whole process, so the old value is put back on leaving the scope, even when an
// assertion ends the test early.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        // The value is copied because setenv may invalidate the pointer. m_had tells an unset TZ
        // from an empty one, so that an unset variable is removed again.
        const char* old = std::getenv("TZ");
        m_old = old ? old : "";
        m_had = old != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

QString wall(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

TEST(EntryDates, UtcTimesTakeTheZoneRulesOfTheirDate)
{
    // The zone string carries its own rules, so the result does not depend on installed zone data:
    // one hour ahead of UTC in January, two in July.
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(wall(filetimeToLocal(filetime(2020, 7, 1, 10, 0))), QStringLiteral("2020-07-01 12:00"));
    EXPECT_EQ(wall(filetimeToLocal(filetime(2020, 1, 15, 10, 0))), QStringLiteral("2020-01-15 11:00"));
    EXPECT_FALSE(filetimeToLocal(0).isValid());
    EXPECT_FALSE(filetimeToLocal(0x7FFFFFFFFFFFFFFFULL).isValid());  // "never" is no date
}

TEST(EntryDates, LocalWallTimeIsNotShiftedAgain)
{
    // A birthday stored as local midnight must stay on its day in every zone.
    for (const char* tz : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
        SCOPED_TRACE(tz);
        ZoneGuard zone(tz);
        // A shift to the second zone would take four hours off and show 1980-06-29 20:00, the
        // wrong day.
        EXPECT_EQ(wall(filetimeAsLocalWallTime(filetime(1980, 6, 30, 0, 0))), QStringLiteral("1980-06-30 00:00"));
    }
}

TEST(EntryIds, NodeIdNeedsTheWholeEntryId)
{
    QByteArray entryId(24, '\0');
    // The node id is the last four of the 24 bytes, low byte first: 22 80 00 00 gives 0x8022. A
    // size of 23 is one byte short.
    entryId[20] = '\x22';
    entryId[21] = '\x80';
    EXPECT_EQ(nodeIdOfEntryId(entryId), std::optional<std::uint32_t>(0x8022));
    // A short value from a damaged store must not be read past its end.
    for (qsizetype size : {0, 1, 20, 23})
        EXPECT_EQ(nodeIdOfEntryId(entryId.left(size)), std::nullopt) << size;
}

TEST(EntryText, SubjectMarkerAndBlanksAreRemoved)
{
    EXPECT_EQ(subjectText(QStringLiteral("\u0001\u0004Re: Budget")), QStringLiteral("Re: Budget"));
    EXPECT_EQ(subjectText(QStringLiteral("Budget")), QStringLiteral("Budget"));
    // The marker is two characters long, so a lone first character is left as it is.
    EXPECT_EQ(subjectText(QStringLiteral("\u0001")), QStringLiteral("\u0001"));
    EXPECT_EQ(trimmedName(QStringLiteral(" \t Inbox\r\n")), QStringLiteral("Inbox"));
    EXPECT_EQ(trimmedName(QStringLiteral("\u0001\u0002")), QString());
}
