/*
 * Checks the recipient helpers on values built in the test, without opening a store. The cases
 * cover how a missing display name is filled in, how a raw number maps to a recipient type, and
 * where a joined list of names or addresses is cut.
 */
#include "engine/ost/mail_recipient.h"

#include "engine/ost/tests/pff_export.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(MailRecipient, NormalizeDisplayNameFillsOnlyEmptySmtpNames)
{
    // The strings are the display name, the recipient display name, the address type and the
    // address, in that order.
    struct Case {
        TMailRecipient in;
        QString expected;
    } cases[] = {
        {{"", "Ann", "SMTP", "ann@example.com"}, "Ann <ann@example.com>"},
        {{"", "", "SMTP", "ann@example.com"}, "ann@example.com"},
        {{"", "Ann", "SMTP", ""}, ""},
        {{"Shown", "Ann", "SMTP", "ann@example.com"}, "Shown"},
        {{"", "Ann", "EX", "/o=org/cn=ann"}, ""},
        {{"", "Ann", "smtp", "ann@example.com"}, ""},  // the type compares exactly
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.in.AddrType.toStdString() + "/" + c.in.RecipientDisplayName.toStdString());
        c.in.NormalizeDisplayName();
        EXPECT_EQ(c.in.DisplayName, c.expected);
    }
}

TEST(MailRecipient, TypeValuesOutsideTheKnownOnesAreUnknown)
{
    EXPECT_EQ(recipientTypeOf(0), TRecipientType::rtOriginator);
    EXPECT_EQ(recipientTypeOf(1), TRecipientType::rtTo);
    EXPECT_EQ(recipientTypeOf(2), TRecipientType::rtCC);
    EXPECT_EQ(recipientTypeOf(3), TRecipientType::rtBCC);
    // 0x10000001 has 1 in its low bits and is still unknown: the whole value counts, with no flags
    // masked off.
    for (std::uint32_t value : {4u, 5u, 0x10000001u, 0xFFFFFFFFu})
        EXPECT_EQ(recipientTypeOf(value), TRecipientType::rtUnknown) << value;
}

TEST(RecipientList, CaptionStopsAfterTheEntryThatPassesTheLimit)
{
    TRecipientList list;
    for (const char* name : {"Ann", "Bob", "Carla"}) {
        TMailRecipient& r = list.Add();
        r.DisplayName = QString::fromLatin1(name);
        r.EMail = QString::fromLatin1(name).toLower() + QLatin1String("@x.org");
    }
    EXPECT_EQ(list.Caption(100), QStringLiteral("Ann,Bob,Carla"));
    EXPECT_EQ(list.Caption(4), QStringLiteral("Ann,Bob"));  // "Ann,Bob," is the first text longer than 4
    // The limit is tested only after an entry is added, so even 0 lets the first one through.
    EXPECT_EQ(list.Caption(0), QStringLiteral("Ann"));
    EXPECT_EQ(list.EMails(9), QStringLiteral("ann@x.org"));
    EXPECT_EQ(list.EMails(10), QStringLiteral("ann@x.org,bob@x.org"));
    EXPECT_EQ(TRecipientList().Caption(10), QString());
}
