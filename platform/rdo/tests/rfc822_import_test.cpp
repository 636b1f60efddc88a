// The drafts the RFC 822 import makes of a table of mails, property by
// property and in order, against data/rfc822_drafts.txt: the headers Outlook's
// import reads, body parts in the charsets and transfer encodings mails use,
// and the parts that become attachments.

#include "platform/mapi_tags/property_tags.h"
#include "platform/rdo/ole_error.h"
#include "platform/rdo/own_mail_form.h"
#include "platform/rdo/rfc822_import.h"
#include "testing/test_data.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using pst::ltp::PropertyValue;
using pst::messaging::MessageDraft;
using pst::messaging::PropertyBag;

// The name does two jobs: it labels failures, and it is the key under which the mail's draft is
// found in the golden file. Two mails of one name would both be compared with the first record, so
// names must be unique.
struct Mail {
    const char* name;
    // Raw bytes rather than text, since some of the mails hold a NUL, a bare CR, bytes that are
    // not valid UTF-8, or nothing.
    QByteArray text;
};

// Every line gets its CRLF, the last included, so "" yields the blank line that ends a header
// block. The lines come as C strings and end at their first NUL; a mail that holds one has to be
// built with an explicit length instead.
QByteArray crlf(std::initializer_list<const char*> lines)
{
    QByteArray text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The shape the converter's own mails have: two base64 body parts in an
// alternative.
QByteArray alternative(const char* charset, const char* encoding, const char* text, const char* html)
{
    // Only "base64" is encoded here. Any other value goes into the header alone, and the caller
    // passes text already in that encoding, such as "Gr=FC=DFe" for quoted-printable. The base64
    // is one unbroken line, however long.
    const QByteArray plain = QByteArray(encoding) == "base64" ? QByteArray(text).toBase64() : QByteArray(text);
    const QByteArray rich = QByteArray(encoding) == "base64" ? QByteArray(html).toBase64() : QByteArray(html);
    // A delimiter line is the declared boundary with two more dashes in front, so the four dashes
    // of the parameter become six. A boundary changed here must be changed in the delimiter lines
    // below too, or the parts are not found.
    QByteArray mail = crlf(
        {"From: Grace Gomez <grace.gomez@example.net>", "Subject: invoice launch contract status report travel",
         "Date: Mon, 1 Jan 2024 02:00:00 +0000", "MIME-Version: 1.0", "Content-Type: multipart/alternative;",
         "\tboundary=\"----=_NextPart_7f878336_a624c532\"", "", "This is a multi-part message in MIME format.", "",
         "------=_NextPart_7f878336_a624c532"});
    mail += "Content-Type: text/plain";
    // The charset is written as given, quotes included: "\"\"" yields an empty quoted parameter,
    // while null leaves the parameter out.
    if (charset)
        mail += QByteArray("; charset=") + charset;
    mail += "\r\nContent-Transfer-Encoding: " + QByteArray(encoding) + "\r\n\r\n" + plain + "\r\n";
    mail += "------=_NextPart_7f878336_a624c532\r\nContent-Type: text/html";
    if (charset)
        mail += QByteArray("; charset=") + charset;
    mail += "\r\nContent-Transfer-Encoding: " + QByteArray(encoding) + "\r\n\r\n" + rich + "\r\n";
    return mail + "------=_NextPart_7f878336_a624c532--\r\n";
}

// The golden file holds the drafts in this order and under these names, and
// DraftsAreTheRecordedOnes compares the whole output with it. A mail added, moved or renamed here
// needs the same change in the record.
std::vector<Mail> mails()
{
    std::vector<Mail> list;
    list.push_back({"converter's own form",
                    alternative("\"utf-8\"", "base64", "launch contract \xc3\xa4\xc3\xb6\xc3\xbc status\r\nreport",
                                "<html><body><p>launch \xe2\x82\xac contract</p></body></html>")});
    list.push_back({"charset UTF-8 unquoted", alternative("UTF-8", "base64", "text \xc3\xa9", "<p>\xc3\xa9</p>")});
    list.push_back({"charset us-ascii", alternative("us-ascii", "7bit", "plain words", "<b>plain</b>")});
    // Bytes above 0x7F with no charset to read them by. The next two mails declare a charset that
    // is unknown and one that is empty.
    list.push_back({"no charset", alternative(nullptr, "8bit", "caf\xc3\xa9 without charset", "<i>caf\xc3\xa9</i>")});
    list.push_back({"unknown charset", alternative("\"x-no-such-charset\"", "8bit", "caf\xc3\xa9", "<i>x</i>")});
    list.push_back({"empty charset", alternative("\"\"", "8bit", "caf\xc3\xa9", "<i>y</i>")});
    // The bytes 0x80, 0x85, 0x93 and 0x94 are the euro sign, an ellipsis and curly quotes in
    // windows-1252 but control characters in ISO-8859-1, so the draft shows which of the two
    // tables was used.
    list.push_back(
        {"windows-1252", alternative("windows-1252", "8bit", "caf\xe9 \x80 \x93quoted\x94", "<p>na\xefve \x85</p>")});
    // "soft=" at a line end is a soft break, so the halves join to "softbreak", while "=3D" is a
    // real equals sign. "=FC" stands for one ISO-8859-1 byte, so the transfer encoding has to be
    // undone before the charset is applied.
    list.push_back({"iso-8859-1 quoted-printable", alternative("iso-8859-1", "quoted-printable",
                                                               "Gr=FC=DFe, soft=\r\nbreak =3D end", "<p>=E9t=E9</p>")});
    // Escape sequences switch this charset between ASCII and Japanese, and the bytes between them
    // are printable ASCII values. A reader that ignored the charset would take "$3$s" for plain
    // text.
    list.push_back(
        {"iso-2022-jp",
         crlf({"From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>",
               "Subject: =?ISO-2022-JP?B?GyRCJTMlcyVLJUEkTxsoQg==?=", "Date: Tue, 2 Jan 2024 09:30:00 +0900",
               "Message-ID: <jp.1@example.jp>", "MIME-Version: 1.0", "Content-Type: text/plain; charset=ISO-2022-JP",
               "Content-Transfer-Encoding: 7bit", "", "\x1b$B$3$s$K$A$O\x1b(B", "second line"})});
    // The pointer into the toBase64() temporary is valid only until the end of the whole
    // expression, and crlf() copies the line before that. Kept in a const char* variable of its
    // own, it would dangle.
    list.push_back({"koi8-r base64 html only",
                    crlf({"From: ivan@example.ru",
                          "Subject: =?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=", "Date: Wed, 3 Jan 2024 12:00:00 +0300",
                          "Content-Type: text/html; charset=koi8-r", "Content-Transfer-Encoding: base64", "",
                          QByteArray("<p>\xf0\xd2\xc9\xd7\xc5\xd4</p>").toBase64().constData()})});
    list.push_back(
        {"no Date, no Subject, no From", crlf({"MIME-Version: 1.0", "Content-Type: text/plain", "", "just a body"})});
    // Bare LF ends the header lines and the header block, so this text is written out rather than
    // built by crlf().
    list.push_back(
        {"no Content-Type, LF line ends",
         "From: a@example.com\nSubject: lf only\nDate: Thu, 4 Jan 2024 01:02:03 -0500\n\nline one\nline two\n"});
    // One mail for many header oddities: lines folded with a tab and with a space, a repeated
    // Subject, a zone given by name, an empty value, raw 8-bit bytes, a Message-Id without angle
    // brackets, a group with no members and a Content-Type in capitals.
    list.push_back(
        {"odd headers",
         crlf({"Received: from mx.example.com (mx.example.com [192.0.2.1])", "\tby example.org; Fri, 5 Jan 2024",
               "From: \"Last, First (Dept)\" <first.last@example.com>, second@example.com", "Subject: folded",
               " subject line with  two  spaces", "Subject: second subject", "Date: Fri, 5 Jan 2024 23:59:59 EST",
               "X-Empty:", "X-Raw-8bit: caf\xc3\xa9 raw", "Message-Id: no-angle-brackets@example.com",
               "Reply-To: r@example.com", "To: undisclosed-recipients:;",
               "Content-Type: TEXT/PLAIN; CHARSET=\"Windows-1252\"", "", "body \xe9"})});
    // From is a group of two addresses rather than a single mailbox. The space between the encoded
    // word and "tail" belongs to the subject; only between two encoded words would it be dropped.
    list.push_back({"bad Date and group From",
                    crlf({"From: team: alpha@example.com, beta@example.com;", "Subject: =?utf-8?B?w6TDtsO8?= tail",
                          "Date: not a date at all", "Content-Type: text/plain; charset=utf-8", "", "x"})});
    // A two-digit year, no weekday, no seconds and an offset that is not in whole hours: 10:00
    // +1345 on 1 February is 20:15 UTC on 31 January, so the conversion also crosses a month.
    list.push_back({"Date with zone offsets and obsolete year",
                    crlf({"From: <bare@example.com>", "Subject: zone", "Date: 1 Feb 99 10:00 +1345",
                          "Content-Type: text/plain; charset=utf-8", "", "y"})});
    // Multiparts nest three deep: mixed b1 holds related b2, which holds alternative b3 with the
    // two bodies. Around them stand an inline image, a file named only by its Content-Type, a text
    // part marked as an attachment, a second plain part without a disposition, a percent-encoded
    // filename* and a whole mail as a part. The HTML part declares no transfer encoding, so its
    // "=3D" is not quoted-printable but literal text.
    list.push_back({"mixed with attachments", crlf({"From: Ann <ann@example.com>",
                                                    "Subject: with files",
                                                    "Date: Sat, 6 Jan 2024 08:00:00 +0100",
                                                    "Message-ID: <m.1@example.com>",
                                                    "MIME-Version: 1.0",
                                                    "Content-Type: multipart/mixed; boundary=b1",
                                                    "",
                                                    "--b1",
                                                    "Content-Type: multipart/related; boundary=b2",
                                                    "",
                                                    "--b2",
                                                    "Content-Type: multipart/alternative; boundary=b3",
                                                    "",
                                                    "--b3",
                                                    "Content-Type: text/plain; charset=utf-8",
                                                    "Content-Transfer-Encoding: quoted-printable",
                                                    "",
                                                    "see =E2=82=AC the file",
                                                    "--b3",
                                                    "Content-Type: text/html; charset=utf-8",
                                                    "",
                                                    "<p>see <img src=3D\"cid:img1\"></p>",
                                                    "--b3--",
                                                    "--b2",
                                                    "Content-Type: image/png",
                                                    "Content-Transfer-Encoding: base64",
                                                    "Content-ID: <img1>",
                                                    "Content-Disposition: inline; filename=\"logo.png\"",
                                                    "",
                                                    "iVBORw0KGgoAAAANSUhEUg==",
                                                    "--b2--",
                                                    "--b1",
                                                    "Content-Type: application/octet-stream; name=\"report.tar.gz\"",
                                                    "Content-Transfer-Encoding: base64",
                                                    "Content-Disposition: attachment",
                                                    "",
                                                    "AAECAwQFBgcICQ==",
                                                    "--b1",
                                                    "Content-Type: text/plain; charset=utf-8",
                                                    "Content-Disposition: attachment; filename=\"notes.txt\"",
                                                    "",
                                                    "an attached text",
                                                    "--b1",
                                                    "Content-Type: text/plain; charset=windows-1252",
                                                    "",
                                                    "a second plain part \xe9",
                                                    "--b1",
                                                    "Content-Type: application/pdf",
                                                    "Content-Disposition: attachment;",
                                                    " filename*=utf-8''%C3%BCber%20plan.pdf",
                                                    "Content-Transfer-Encoding: base64",
                                                    "",
                                                    "JVBERi0xLjQK",
                                                    "--b1",
                                                    "Content-Type: message/rfc822",
                                                    "",
                                                    "From: inner@example.com",
                                                    "Subject: inner",
                                                    "",
                                                    "inner body",
                                                    "--b1--"})});
    // The exclamation marks, the control byte and the space lie outside the base64 alphabet, in
    // the middle of the data. The control byte is an octal escape because that stops after three
    // digits; a hex escape would swallow the "d" behind it. Without "--q--" the second part runs
    // to the end of the text.
    list.push_back({"base64 with junk and no closing boundary",
                    crlf({"From: x@example.com", "Subject: junk", "Content-Type: multipart/alternative; boundary=\"q\"",
                          "", "--q", "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: base64", "",
                          "aGVs!!bG8g\001d29y bGQ=", "--q", "Content-Type: text/html; charset=utf-8",
                          "Content-Transfer-Encoding: base64", "", "PGI+aGk8L2I+"})});
    // The type stands before From and the transfer encoding after it, so a reader that expects the
    // Content headers in one block misses one of them, and "caf=C3=A9" would stay undecoded.
    list.push_back({"Content headers before and between the others",
                    crlf({"Content-Type: text/plain; charset=utf-8", "From: first@example.com",
                          "Content-Transfer-Encoding: quoted-printable", "Subject: content first", "MIME-Version: 1.0",
                          "Content-Disposition: inline", "X-Last: yes", "", "caf=C3=A9"})});
    // The length is given because a C string would end at the NUL: 14 bytes of Subject, 12 of
    // X-Nul, 12 of X-After, 2 for the blank line and 6 of body make 46.
    list.push_back({"NUL in a header", QByteArray("Subject: nul\r\nX-Nul: a\0b\r\nX-After: c\r\n\r\nbody\r\n", 46)});
    // The last byte is a CR without its LF, and no blank line closes the headers. In the next mail
    // the lone CR stands where that blank line would be.
    list.push_back({"headers only, no line end at the close", "Subject: no line end\r\nX-Cr: last\r"});
    list.push_back({"headers only, ending in a bare CR", "Subject: bare cr\r\nFrom: z@example.com\r\n\r"});
    // Space or tab before the colon, no space after it, CRs inside and at the end of values, a
    // fold line that holds only a space, and a header ended by a bare LF. The body mixes CR and
    // CRLF as well.
    list.push_back({"header names and line ends out of the ordinary",
                    "From : spaced@example.com\r\nSubject\t: tabbed\r\nX-Tight:value\r\nX-CR: a\rb\r\n"
                    "X-CRCR: c\r\r\nX-Fold:\r\n \r\n\tend\r\nX-LF: bare\nDate: Sun, 7 Jan 2024 10:00:00 +0000\r\n"
                    "Content-Type: text/plain; charset=utf-8\r\n\r\nbody\rwith\r\nends\r"});
    // The base64 text has padding in its middle and its last "=" on a line of its own; the
    // quoted-printable text has lower-case digits, the invalid "=ZZ" and a soft break as its last
    // character. The attachments add an encoding name in capitals with unpadded data, uuencoded
    // data and a control byte sent as binary.
    list.push_back(
        {"base64 and quoted-printable out of the ordinary", crlf({"From: y@example.com",
                                                                  "Subject: encodings",
                                                                  "Content-Type: multipart/mixed; boundary=z",
                                                                  "",
                                                                  "--z",
                                                                  "Content-Type: text/plain; charset=utf-8",
                                                                  "Content-Transfer-Encoding: base64",
                                                                  "",
                                                                  "aGk=aGk=",
                                                                  " \tw7zDpA",
                                                                  "=",
                                                                  "--z",
                                                                  "Content-Type: text/html; charset=utf-8",
                                                                  "Content-Transfer-Encoding: quoted-printable",
                                                                  "",
                                                                  "=e9=ZZ lower =3d soft =",
                                                                  "end=",
                                                                  "--z",
                                                                  "Content-Type: application/octet-stream; name=a.bin",
                                                                  "Content-Transfer-Encoding: BASE64",
                                                                  "",
                                                                  "AAEC",
                                                                  "AwQ",
                                                                  "--z",
                                                                  "Content-Type: application/octet-stream; name=b.bin",
                                                                  "Content-Transfer-Encoding: x-uuencode",
                                                                  "",
                                                                  "begin 644 b.bin",
                                                                  "#86)C",
                                                                  "`",
                                                                  "end",
                                                                  "--z",
                                                                  "Content-Type: application/octet-stream; name=c.bin",
                                                                  "Content-Transfer-Encoding: binary",
                                                                  "",
                                                                  "raw\001bytes",
                                                                  "--z--"})});
    // The header declares "nowhere" while the delimiter lines say "elsewhere", so the body looks
    // like a multipart but no part of the declared one can be found.
    list.push_back({"multipart whose boundary never occurs",
                    crlf({"From: x@example.com", "Subject: lost", "Content-Type: multipart/mixed; boundary=\"nowhere\"",
                          "", "--elsewhere", "Content-Type: text/plain", "", "text", "--elsewhere--"})});
    list.push_back({"multipart without boundary",
                    crlf({"Subject: no boundary", "Content-Type: multipart/alternative", "", "text"})});
    list.push_back({"text that is no mail", QByteArray("just some words, no header at all\r\n")});
    // Not even a first byte to look at, the lower bound for every read the import makes.
    list.push_back({"empty text", QByteArray()});
    return list;
}

// Bytes as printable ASCII with the rest escaped; `utf8` keeps the bytes of
// non-ASCII characters, for strings.
std::string escaped(const QByteArray& bytes, bool utf8 = false)
{
    std::string out;
    for (const char ch : bytes) {
        // Where char is signed, 0xE9 would be a negative number: it would fail the test against
        // 0x80 below and print as ffffffe9 instead of e9.
        const auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped too, as \x5c, so that the literal text "\x41" in a value cannot
        // be mistaken for an escaped byte. Control characters never pass, and a line end becomes
        // \x0d\x0a, so each value stays on one line. Splitting the golden file at its "mail "
        // lines depends on that.
        if ((c >= 0x20 && c < 0x7F && c != '\\') || (utf8 && c >= 0x80)) {
            out += ch;
        } else {
            // Four characters, such as \xe9, and the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// Strings go from UTF-16 to UTF-8 and keep their letters readable. Values of other types appear as
// their stored bytes, so a number is seen byte by byte rather than in decimal.
std::string valueText(const PropertyValue& value)
{
    if (value.type() == mapi::PropertyType::String)
        return escaped(QString::fromStdU16String(value.asString()).toUtf8(), true);
    const auto& data = value.data();
    return escaped(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
}

// The lines are not sorted, so the dump also records the order in which the bag yields its
// properties, and a change of that order alone makes a test fail.
void dumpBag(const PropertyBag& bag, const char* indent, std::string& out)
{
    for (const auto& [tag, value] : bag.values()) {
        // The longest indent in use is four spaces; with eight hex digits, a space and the NUL
        // that makes 14 characters.
        char head[32];
        std::snprintf(head, sizeof head, "%s%08x ", indent, tag.value());
        out += head + valueText(value) + "\n";
    }
}

// Everything the import put into the draft, in the draft's order.
std::string dump(const MessageDraft& draft)
{
    std::string out;
    dumpBag(draft.properties, "  ", out);
    for (const auto& attachment : draft.attachments) {
        out += "  attachment\n";
        dumpBag(attachment.properties, "    ", out);
        QByteArray data;
        // An attachment may have no data. Its line then reads "data" with nothing after it, the
        // same as for an empty stream.
        if (attachment.data) {
            std::array<std::byte, 4096> buffer;
            // Each read fills at most 4096 bytes, and only the first *n of the buffer belong to
            // it. The loop ends at a count of zero or at a result that holds no value.
            while (const auto n = attachment.data->read(buffer)) {
                if (*n == 0)
                    break;
                data.append(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(*n));
            }
        }
        out += "    data " + escaped(data) + "\n";
    }
    return out;
}

using Import = void (*)(const QByteArray&, MessageDraft&);

// Each import starts from a new draft whose message class is already set, and adds to that same
// bag. The second argument chooses the route, so that OwnFormReadsAsGMimeDoes can send one text
// through both functions and compare the dumps.
std::string importedDump(const QByteArray& text, Import import = rdo::importRfc822)
{
    MessageDraft draft;
    draft.properties.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
    try {
        import(text, draft);
    } catch (const EOleSysError& e) {
        // A refused mail is recorded and compared like a draft, by its message; what the import
        // had set before the throw is not shown. Exceptions of other types pass through and fail
        // the test.
        return std::string("  throws ") + e.what() + "\n";
    }
    return dump(draft);
}

std::string importedDump(const Mail& mail)
{
    return importedDump(mail.text);
}

// The format is that of the golden file. Only the "mail " lines start at the left margin, as every
// line of a draft is indented, and this is how the end of a record is found.
std::string allDumps()
{
    std::string out;
    for (const Mail& mail : mails())
        out += std::string("mail ") + mail.name + "\n" + importedDump(mail);
    return out;
}

// ASSERT macros cannot be used in a function that returns a value, so a missing file is reported
// by ADD_FAILURE and an empty string goes back. The first lookup in the test then fails and ends
// it.
std::string golden()
{
    QFile file(
        QString::fromStdString((testing_support::sourceDir() / "platform/rdo/tests/data/rfc822_drafts.txt").string()));
    // Without the Text flag no line ends are converted on reading, so the comparison is byte for
    // byte on every platform.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing golden file rfc822_drafts.txt";
        return {};
    }
    return file.readAll().toStdString();
}

// Each mail on its own, so that a failure names the mail that differs.
TEST(Rfc822Import, DraftsAreTheRecordedOnes)
{
    const std::string expected = golden();
    for (const Mail& mail : mails()) {
        SCOPED_TRACE(mail.name);
        const std::string head = std::string("mail ") + mail.name + "\n";
        const auto start = expected.find(head);
        ASSERT_NE(start, std::string::npos) << "no recorded draft";
        const auto end = expected.find("\nmail ", start + head.size());
        // The record includes the line end before the next "mail " line. For "mail a\n  x\nmail
        // b\n" start is 0, the head has 7 characters and end is 10, so 10 + 1 - 0 - 7 = 4
        // characters are taken: "  x\n". The last record finds no next line and runs to the end of
        // the file.
        const std::string recorded = expected.substr(
            start + head.size(), end == std::string::npos ? std::string::npos : end + 1 - start - head.size());
        EXPECT_EQ(importedDump(mail), recorded);
    }
    // Catches what the loop cannot see: records of mails no longer in the table, and records in
    // another order.
    EXPECT_EQ(allDumps(), expected);
}

// Small deterministic random numbers for the generated mails.
class Dice {
public:
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps at 2^32, which serves as the modulus. The lowest bits of such
        // a generator repeat after a few steps, so eight of them are dropped and the results stay
        // below 2^24.
        m_state = m_state * 1103515245u + 12345u;
        return m_state >> 8;
    }
    // Yields 0 to n - 1, and n must not be zero. Used as a condition, below(8) is false about once
    // in eight, which is how headers are left out now and then.
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    QByteArray pick(std::initializer_list<const char*> options)
    {
        return *(options.begin() + below(static_cast<std::uint32_t>(options.size())));
    }

private:
    // The fixed seed gives the same sequence of numbers in each run.
    std::uint32_t m_state = 20240101;
};

// A mail as the converter's EML builder writes one, with fields drawn from
// what such mails hold and some they could: names and subjects with
// punctuation, dates across zones and leap days, one or two parts.
QByteArray converterMail(Dice& dice)
{
    QByteArray head;
    const QByteArray address = dice.pick(
        {"grace.gomez@example.net", "a_b+c%d@mail-1.example.org", "x@y", "o'neil@example.com"});
    // Half the draws choose between no name and a simple one; the other half may also take a
    // comma, an encoded word, or doubled and trailing spaces. An empty name leaves the bare
    // address without angle brackets.
    const QByteArray name = dice.below(2) ? dice.pick({"", "Grace Gomez"})
                                          : dice.pick({"", "Grace Gomez", "Ann-Marie O_Neil", "Grace  Gomez",
                                                       "Last, First", "=?utf-8?B?w6Q=?=", "J. Doe", "Gomez "});
    if (dice.below(8))
        head += "From: " + (name.isEmpty() ? address : name + " <" + address + ">") + "\r\n";
    const QByteArray subject = dice.below(2) ? QByteArray("status report ") + QByteArray::number(dice.next())
                                             : dice.pick({"invoice launch contract status report travel",
                                                          "Re: [list] (draft) 50% off; a,b \"q\" <x>", "a=b?c",
                                                          "=?utf-8?B?w6TDtsO8?=", "tab\there", "  spaced", "x",
                                                          "~!@#$%^&*()_+`-={}|[]\\:;'<>?,./"});
    if (dice.below(8))
        head += "Subject: " + subject + "\r\n";
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Xyz"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (dice.below(8)) {
        // below(29) gives 0 to 28, so the zone runs from -14 to +14 hours.
        const int zone = static_cast<int>(dice.below(29)) - 14;
        // A plain date keeps each field in range, as days up to 28 exist in every month. Otherwise
        // the weekday may be "Xyz", the day 31 in February, the hour 24, or the seconds or zone
        // minutes 60. The weekday is drawn apart from the date, so even a plain one need not match
        // it.
        const bool plain = dice.below(2);
        // Years run from 1969 to 2108, which covers times before 1970 and after 2038. The sign is
        // written separately from the padded digits: zone -5 with minutes 30 gives "-0530", and
        // zone 0 gets a plus.
        head += QByteArray("Date: ") + kDays[dice.below(plain ? 7 : 8)] + ", " +
                QByteArray::number(1 + dice.below(plain ? 28 : 31)) + " " + kMonths[dice.below(12)] + " " +
                QByteArray::number(1969 + dice.below(140)) + " " +
                QString::asprintf("%.2u:%.2u:%.2u %c%.2d%.2u", dice.below(plain ? 24 : 25), dice.below(60),
                                  dice.below(plain ? 60 : 61), zone < 0 ? '-' : '+', zone < 0 ? -zone : zone,
                                  (plain ? dice.pick({"00", "30", "45"}) : dice.pick({"00", "60"})).toUInt())
                    .toLatin1() +
                "\r\n";
    }
    head += "MIME-Version: 1.0\r\n";
    QByteArray text;
    // Between 0 and 39 fragments, so the body may be empty. The byte 0xFF occurs in no valid
    // UTF-8, so some bodies contradict the charset they declare.
    for (std::uint32_t i = dice.below(40); i > 0; --i)
        text += dice.pick({"launch ", "contract ", "\xc3\xa4\xc3\xb6 ", "\r\n", "\xe2\x82\xac", "<p>", "\xff"});
    // Lines hold 76 characters, the MIME limit: 100 bytes become 136 characters, written as 76 and
    // 60. Empty input yields no line at all.
    auto base64Lines = [](const QByteArray& bytes) {
        QByteArray lines;
        const QByteArray encoded = bytes.toBase64();
        for (qsizetype pos = 0; pos < encoded.size(); pos += 76)
            lines += encoded.mid(pos, 76) + "\r\n";
        return lines;
    };
    // The blank line at the end closes the part's headers. In a mail of one part these lines
    // follow the mail's own headers directly, so it closes those as well.
    const QByteArray textPart =
        "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray htmlPart =
        "Content-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    switch (dice.below(3)) {
    case 0:
        return head + textPart + base64Lines(text);
    case 1:
        return head + htmlPart + base64Lines("<html>" + text + "</html>");
    default: {
        // The underscore is not in the base64 alphabet, so this boundary cannot turn up inside an
        // encoded body.
        const QByteArray b = "----=_NextPart_" + QByteArray::number(dice.next(), 16) + "_" +
                             QByteArray::number(dice.next(), 16);
        return head + "Content-Type: multipart/alternative;\r\n\tboundary=\"" + b + "\"\r\n\r\n" +
               "This is a multi-part message in MIME format.\r\n\r\n--" + b + "\r\n" + textPart + base64Lines(text) +
               "\r\n--" + b + "\r\n" + htmlPart + base64Lines("<html>" + text + "</html>") + "\r\n--" + b + "--\r\n";
    }
    }
}

// The converter's own mails skip GMime; whatever the reader of that form
// takes, GMime must have made the same draft of, also of the mails a byte
// away from that form, and the reader must take the plain ones.
TEST(Rfc822Import, OwnFormReadsAsGMimeDoes)
{
    Dice dice;
    int taken = 0;
    int generated = 0;
    // An array rather than a string, so sizeof counts exactly the ten choices, the NUL among them.
    // Most are characters that give headers and parts their structure.
    const char bytes[] = {'\r', '\n', ' ', '\t', ':', '=', '-', '"', 'A', '\0'};
    for (int i = 0; i < 1500; ++i) {
        QByteArray text = converterMail(dice);
        // Every third mail loses or gains one byte. The text is never empty, since MIME-Version is
        // always written, so below() gets no zero here.
        if (i % 3 == 2) {
            const qsizetype at = dice.below(static_cast<std::uint32_t>(text.size()));
            if (dice.below(2))
                text.remove(at, 1);
            else
                text.insert(at, bytes[dice.below(sizeof bytes)]);
        }
        ++generated;
        taken += rdo::readOwnMailForm(text).has_value();
        SCOPED_TRACE(text.toStdString());
        // The first mail that differs ends the test, with its whole text in the trace, instead of
        // a report for every later one.
        ASSERT_EQ(importedDump(text), importedDump(text, rdo::importRfc822ThroughGMime));
    }
    for (const Mail& mail : mails()) {
        SCOPED_TRACE(mail.name);
        EXPECT_EQ(importedDump(mail), importedDump(mail.text, rdo::importRfc822ThroughGMime));
    }
    // More than 300 of the 1500 mails have to be taken. Without this bound a reader that refused
    // everything would go unnoticed, as both sides of the comparison would come from GMime.
    EXPECT_GT(taken, generated / 5);
}

// The converter imports from several threads at once (halvex): what is set up
// once and shared must give every thread the drafts a lone thread gets.
TEST(Rfc822Import, ThreadsGetTheSameDrafts)
{
    const std::string expected = allDumps();
    // Sized before the threads start, because each holds a reference to its element and growth
    // would move the elements. Each thread writes only its own, so no lock is needed.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result] {
            // Each round overwrites the last, so only the fifth is compared; the repeats keep the
            // threads running side by side for longer.
            for (int round = 0; round < 5; ++round)
                result = allDumps();
        });
    // The results may be read only after the join, which also makes the threads' writes visible
    // here.
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

}  // namespace
