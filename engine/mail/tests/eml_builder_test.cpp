/*
 * Pins the output of buildEml and formatMailDate: the exact text of whole mails, the width of
 * Base64 lines, the encoding and folding of header text, and the UTC offset. Two tests go on to
 * feed the built mail to the rdo side, one through Item::importRfc822 and one through
 * readOwnMailForm. There is no fixture and no shared state, so the tests can run in any order.
 * Dates are given a named zone or UTC, which keeps the results independent of the machine's own
 * zone.
 */
#include "engine/mail/eml_builder.h"

#include "platform/rdo/own_mail_form.h"
#include "platform/rdo/session.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {

// Puts no CR LF after the last line; tests that need a complete mail add it themselves.
QString joined(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// The offset follows from the zone's rules for the given day, +0100 in winter and +0200 in summer,
// so the zone data must be available to Qt.
QDateTime berlin(int y, int m, int d, int h, int min, int s)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone("Europe/Berlin"));
}

TEST(EmlBuilder, PlainTextMailHasTheExactForm)
{
    EmlContent c;
    c.senderName = "Ann Example";
    c.senderAddress = "ann@example.com";
    c.subject = "Status";
    c.date = berlin(2015, 3, 3, 14, 5, 9);
    c.textBody = "Hello";
    EXPECT_EQ(joined(buildEml(c)).toStdString(),
              "From: Ann Example <ann@example.com>\r\n"
              "Subject: Status\r\n"
              "Date: Tue, 3 Mar 2015 14:05:09 +0100\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=\"utf-8\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "\r\n"
              "SGVsbG8=");
}

TEST(EmlBuilder, BothBodiesMakeAnAlternativeWithPlainFirst)
{
    EmlContent c;
    c.senderAddress = "ann@example.com";
    c.textBody = "Hi";
    c.htmlBody = "<p>Hi</p>";
    // The boundary is passed in because a fresh one is random and could not be compared. Without a
    // name the address stands bare, and the unset subject and date leave no fields.
    EXPECT_EQ(joined(buildEml(c, "BOUNDARY")).toStdString(),
              "From: ann@example.com\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: multipart/alternative;\r\n"
              "\tboundary=\"BOUNDARY\"\r\n"
              "\r\n"
              "This is a multi-part message in MIME format.\r\n"
              "\r\n"
              "--BOUNDARY\r\n"
              "Content-Type: text/plain; charset=\"utf-8\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "\r\n"
              "SGk=\r\n"
              "\r\n"
              "--BOUNDARY\r\n"
              "Content-Type: text/html; charset=\"utf-8\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "\r\n"
              "PHA+SGk8L3A+\r\n"
              "\r\n"
              "--BOUNDARY--");
}

TEST(EmlBuilder, MailWithoutBodiesHasHeaderFieldsOnly)
{
    EmlContent c;
    c.subject = "RTF only";
    QStringList lines = buildEml(c);
    // The CR LF at the end comes from the empty last line, the one that closes the header.
    EXPECT_EQ(joined(lines).toStdString(), "Subject: RTF only\r\nMIME-Version: 1.0\r\n");
}

TEST(EmlBuilder, BodyLinesAreBase64OfUtf8In76Columns)
{
    EmlContent c;
    // 400 bytes make 536 Base64 characters: seven lines of 76 and a last one of 4.
    c.textBody = QString(200, QChar(0x00e4));  // 400 bytes of UTF-8
    QStringList lines = buildEml(c);
    QByteArray encoded;
    // The first empty line ends the header, so the body starts right after it.
    for (qsizetype i = lines.indexOf(QString()) + 1; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76);
        encoded += lines[i].toLatin1();
    }
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(encoded)), c.textBody);
}

TEST(EmlBuilder, FromFieldCarriesNameAndAddress)
{
    // The cases cover a comma that forces quotes, quotes that need a backslash, a name or an
    // address alone, and a name outside ASCII, which becomes an encoded word without quotes.
    struct Case {
        const char* name;
        const char* address;
        const char* from;
    } cases[] = {
        {"Ann Example", "ann@example.com", "From: Ann Example <ann@example.com>"},
        {"Example, Ann", "ann@example.com", "From: \"Example, Ann\" <ann@example.com>"},
        {"Ann \"the\" Ex", "a@x.org", "From: \"Ann \\\"the\\\" Ex\" <a@x.org>"},
        {"Ann", "", "From: Ann"},
        {"", "/o=Org/cn=ann", "From: /o=Org/cn=ann"},
        {"Jürgen", "j@x.de", "From: =?utf-8?B?SsO8cmdlbg==?= <j@x.de>"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from);
        EmlContent c;
        c.senderName = QString::fromUtf8(k.name);
        c.senderAddress = QString::fromUtf8(k.address);
        // From is the first field written, and each case has a name or an address, so it is the
        // first line.
        EXPECT_EQ(buildEml(c).first().toStdString(), k.from);
    }
}

// A line break in OST header text must not start a header field of its own.
TEST(EmlBuilder, LineBreaksInHeaderTextCannotInjectFields)
{
    EmlContent c;
    // CR and LF make isPlainAscii fail, so the whole value is encoded, "Bcc:" included.
    c.subject = "Hi\r\nBcc: victim@example.com";
    c.senderName = "Eve\r\nX-Evil: 1";
    c.senderAddress = "eve@example.com";
    for (const QString& line : buildEml(c)) {
        EXPECT_FALSE(line.startsWith("Bcc:")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("X-Evil:")) << line.toStdString();
        // A break inside a list element would slip past the two checks above, which look only at
        // its start.
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'));
    }
}

TEST(EmlBuilder, LongEncodedSubjectIsFoldedIntoShortWords)
{
    EmlContent c;
    c.subject = QString::fromUtf8("Привет, это очень длинная тема письма, которая не помещается в одну строку");
    QStringList lines = buildEml(c);
    QString decoded;
    // With no sender there is no From field, so the subject is the first line.
    ASSERT_TRUE(lines[0].startsWith("Subject: =?utf-8?B?"));
    for (const QString& line : lines) {
        // Folded lines start with a blank; the first line that is neither these nor the subject,
        // here MIME-Version, ends the value.
        if (!line.startsWith("Subject: ") && !line.startsWith(' '))
            break;
        EXPECT_LE(line.size(), 78);
        // 10 is the length of "=?utf-8?B?", and the two characters chopped off are "?=". Each word
        // is decoded alone, which restores the text only if no character is cut between two words.
        QString word = line.mid(line.indexOf("=?utf-8?B?") + 10);
        word.chop(2);
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.toLatin1()));
    }
    EXPECT_EQ(decoded, c.subject);
}

// The encoded subject reads back whole through the RFC 822 import, also
// where it is split into several encoded words.
TEST(EmlBuilder, EncodedSubjectReadsBackWhole)
{
    // The texts mix characters of one to four UTF-8 bytes. The first has 43 bytes and is cut after
    // 27, behind the third Japanese character, since the later places that fit within 39 bytes are
    // no multiples of 3. The last has 22 bytes and stays one word.
    const char* const subjects[] = {
        "Microsoft Outlook テスト メッセージ",
        "Привет, это очень длинная тема письма, которая не помещается в одну строку",
        "ÄÖÜ äöü ß — “quoted” and plain ASCII words in between, long enough to fold twice over",
        "😀 emoji 😀 and ü",
    };
    for (const char* subject : subjects) {
        SCOPED_TRACE(subject);
        EmlContent c;
        c.subject = QString::fromUtf8(subject);
        c.textBody = "x";
        const QStringList lines = buildEml(c);
        rdo::Item item(QStringLiteral("IPM.Note"));
        item.importRfc822((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        EXPECT_EQ(item.subject(), c.subject);
    }
}

// The import reads the builder's mails without GMime only while they keep
// the form it knows (platform/rdo/own_mail_form.h): a change of form here
// would send every converted mail back through GMime's far dearer parse.
TEST(EmlBuilder, PlainMailsKeepTheFormTheImportReadsItself)
{
    struct Case {
        const char* name;
        const char* text;
        const char* html;
    };
    // One case for each body form: both bodies as an alternative, text alone and HTML alone. The
    // second also has no sender name, which gives a bare address in From.
    const Case cases[] = {{"Grace Gomez", "line one\r\nline two", "<p>one</p>"},
                          {"", "text only", ""},
                          {"Ann Example", "", "<p>html only</p>"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EmlContent c;
        c.senderName = QString::fromUtf8(k.name);
        c.senderAddress = QStringLiteral("grace.gomez@example.net");
        c.subject = QStringLiteral("invoice launch contract status report travel");
        c.date = berlin(2024, 1, 1, 3, 0, 0);
        c.textBody = QString::fromUtf8(k.text);
        c.htmlBody = QString::fromUtf8(k.html);
        // Only recognition is tested: a value must come back, whatever it holds.
        EXPECT_TRUE(rdo::readOwnMailForm((joined(buildEml(c)) + QStringLiteral("\r\n")).toUtf8()).has_value());
    }
}

// The zone is the offset in force at the mail's own instant, not today's.
TEST(EmlDate, UsesTheOffsetValidAtThatInstant)
{
    // The same zone and clock time on two days must give two offsets.
    EXPECT_EQ(formatMailDate(berlin(2020, 1, 15, 9, 0, 0)).toStdString(), "Wed, 15 Jan 2020 09:00:00 +0100");
    EXPECT_EQ(formatMailDate(berlin(2020, 7, 15, 9, 0, 0)).toStdString(), "Wed, 15 Jul 2020 09:00:00 +0200");
    // In UTC this instant is already in 2020; the expected text shows that weekday, date and time
    // are all local ones.
    QDateTime ny(QDate(2019, 12, 31), QTime(23, 59, 59), QTimeZone("America/New_York"));
    EXPECT_EQ(formatMailDate(ny).toStdString(), "Tue, 31 Dec 2019 23:59:59 -0500");
    // UTC is written as "+0000", and the day has no leading zero while the hour does.
    QDateTime utc(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    EXPECT_EQ(formatMailDate(utc).toStdString(), "Sat, 3 Feb 2001 04:05:06 +0000");
}

}  // namespace
