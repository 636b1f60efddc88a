/*
 * Checks the text form of a contact in both directions: ContactToStrings asks a callback for field
 * values and gives "Key=value" lines, and ParseContactText turns such text back into typed values.
 * linesOf supplies the callback and fills in fields a test does not set, so a test states only the
 * values it is about. The round trip joins the lines with CRLF, which works because no line holds
 * a raw line break of its own.
 */
#include "engine/writer/contact_text.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace engine;

namespace {

// A contact whose text fields hold their key name, with the given extras.
QStringList linesOf(const QHash<TPSTContactField, QVariant>& fields)
{
    return ContactToStrings([&](TPSTContactField f) -> QVariant {
        if (fields.contains(f))
            return fields.value(f);
        // An invalid QVariant leaves the birthday line out altogether, while the empty byte array
        // below still gives a line, "Avatar=".
        if (f == TPSTContactField::pcfBirthday)
            return QVariant();
        if (f == TPSTContactField::pcfAvatar)
            return QByteArray();
        return contactFieldKey(f).toLower();
    });
}

TEST(ContactText, OneLinePerFieldInEnumerationOrder)
{
    QStringList lines = linesOf({});
    ASSERT_EQ(lines.size(), 29);  // no birthday line
    EXPECT_EQ(lines.first(), "DisplayName=displayname");
    EXPECT_EQ(lines.last(), "Avatar=");
    EXPECT_FALSE(lines.join('\n').contains("Birthday"));

    // Read as plain clock fields this is one day after the epoch, 86400 seconds; converted from
    // Tokyo, nine hours ahead of UTC, it would be 54000.
    QDateTime birthday(QDate(1970, 1, 2), QTime(0, 0), QTimeZone("Asia/Tokyo"));
    lines = linesOf({{TPSTContactField::pcfBirthday, birthday}});
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[26], "Birthday=86400");  // the stored fields, not converted between zones
}

TEST(ContactText, BirthdayBefore1970IsNegative)
{
    QDateTime birthday(QDate(1969, 12, 31), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(linesOf({{TPSTContactField::pcfBirthday, birthday}})[26], "Birthday=-86400");
}

TEST(ContactText, RoundTripKeepsLineBreaksEqualSignsAndPictures)
{
    const QString notes = "first line\r\nsecond = line\nthird \\ with backslash\\n";
    // Length 16 takes in the literal's closing zero byte, so the picture also shows that a zero
    // survives the Base64.
    const QByteArray picture("\xff\xd8\xff\xe0 jpeg bytes", 16);
    const QDateTime birthday(QDate(1980, 5, 17), QTime(0, 0), QTimeZone::utc());
    QStringList lines = linesOf({{TPSTContactField::pcfNotes, notes},
                                 {TPSTContactField::pcfWorkAddress, "1 Road\r\nTown"},
                                 {TPSTContactField::pcfBirthday, birthday},
                                 {TPSTContactField::pcfAvatar, picture}});
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains('\r') || line.contains('\n')) << line.toStdString();

    QHash<TPSTContactField, ContactFieldValue> back;
    for (const auto& v : ParseContactText(lines.join("\r\n")))
        back.insert(v.field, v);
    EXPECT_EQ(back.size(), 30);
    EXPECT_EQ(back[TPSTContactField::pcfNotes].text, notes);
    EXPECT_EQ(back[TPSTContactField::pcfWorkAddress].text, "1 Road\r\nTown");
    EXPECT_EQ(back[TPSTContactField::pcfBirthday].birthday, birthday);
    EXPECT_EQ(back[TPSTContactField::pcfAvatar].picture, picture);
    EXPECT_EQ(back[TPSTContactField::pcfGivenName].text, "givenname");
}

TEST(ContactText, ReaderTakesWhatItKnowsAndRefusesBadNumbers)
{
    // Mixed CR, LF and CRLF all end a line here. The empty birthday and avatar give no value, and
    // the key BIRTHDAY matches in capitals, so two values remain.
    auto values = ParseContactText("notes=a=b\nno separator\nUnknown=1\rbirthday=\nBIRTHDAY=0\r\nAvatar=");
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].field, TPSTContactField::pcfNotes);
    EXPECT_EQ(values[0].text, "a=b");
    EXPECT_EQ(values[1].birthday, QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()));

    EXPECT_THROW(ParseContactText("Birthday=12.5"), EContactText);
    EXPECT_THROW(ParseContactText("Birthday=soon"), EContactText);
    EXPECT_THROW(ParseContactText("Avatar=***"), EContactText);
}

}  // namespace
