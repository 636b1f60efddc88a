/*
 * Checks how BuildMailBody() turns the stored plain text, HTML and RTF of a message into the three
 * strings of a TMailBody. The tests fill a RawMailBody with some of the bodies and code pages and
 * look at which source the HTML comes from and how each body is decoded.
 */
#include "engine/body/mail_body.h"
#include "testing/qstring_print.h"

#include <gtest/gtest.h>

namespace body {
namespace {

// The two RTF bodies carry different words, "Rendered" and "From RTF", so a result tells which of
// them the HTML was made from.
const QByteArray kPlainRtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Rendered\\par}";
const QByteArray kEncapsulatingRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
    "{\\*\\htmltag64 <p>}From RTF{\\*\\htmltag72 </p>}}";

// RTF is turned into HTML only when no HTML body is stored. Whichever source wins, the RTF itself
// must arrive unchanged.
TEST(BuildMailBody, HtmlBodyComesFirstThenEncapsulatedHtmlThenRenderedRtf)
{
    const struct {
        const char* what;
        QByteArray html;
        QByteArray rtf;
        const char* htmlHolds;
        const char* htmlLacks;
    } cases[] = {
        {"html body beside plain rtf", "<p>Stored</p>", kPlainRtf, "<p>Stored</p>", "Rendered"},
        {"html body beside encapsulating rtf", "<p>Stored</p>", kEncapsulatingRtf, "<p>Stored</p>", "From RTF"},
        {"encapsulating rtf only", "", kEncapsulatingRtf, "<p>From RTF</p>", "\\htmltag"},
        {"plain rtf only", "", kPlainRtf, "Rendered", "\\rtf1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawMailBody raw;
        raw.html = c.html;
        raw.rtf = c.rtf;
        const TMailBody body = BuildMailBody(raw, {}, 1252);
        EXPECT_TRUE(body.HTML.contains(QLatin1String(c.htmlHolds))) << body.HTML.toStdString();
        EXPECT_FALSE(body.HTML.contains(QLatin1String(c.htmlLacks))) << body.HTML.toStdString();
        EXPECT_EQ(body.RTF, QString::fromLatin1(c.rtf));
    }
}

TEST(BuildMailBody, BodiesAreNotCutAtTheFirstZeroByte)
{
    RawMailBody raw;
    // The length is given because a QByteArray made from a literal alone ends at the first zero: 5
    // + 1 + 6 + 2 is 14 here, and 8 + 1 + 8 + 1 is 18 below. The zeros vanish from the results and
    // the text after them stays.
    raw.plainText = QByteArray("first\0second\0\0", 14);
    raw.html = QByteArray("<p>a</p>\0<p>b</p>\0", 18);
    const TMailBody body = BuildMailBody(raw, {}, 1252);
    EXPECT_EQ(body.Text, QStringLiteral("firstsecond"));
    EXPECT_EQ(body.HTML, QStringLiteral("<p>a</p><p>b</p>"));
    EXPECT_TRUE(body.RTF.isEmpty());
}

TEST(BuildMailBody, PlainTextIsUtf8AndEightBitBodiesUseTheMessageCodePage)
{
    RawMailBody raw;
    raw.plainText = "\xd0\x9f\xd1\x80\xd0\xb8";  // UTF-8, whatever the code pages say
    raw.html = "<p>\xcf\xf0\xe8</p>";
    // The same letter twice, as an escape and as a raw byte. Only the raw byte is decoded with
    // 1251; the escape is RTF source and stays as written.
    raw.rtf = "{\\rtf1\\ansi \\'cf\xcf}";
    raw.messageCodePage = 1251;
    const TMailBody body = BuildMailBody(raw, {}, 1252);
    EXPECT_EQ(body.Text, QStringLiteral(u"При"));
    EXPECT_EQ(body.HTML, QStringLiteral("<p>&#1055;&#1088;&#1080;</p>"));
    EXPECT_EQ(body.RTF, QStringLiteral(u"{\\rtf1\\ansi \\'cfП}"));
}

// In 932 these four bytes are two characters; the 1252 passed to the call would make four of them.
TEST(BuildMailBody, InternetCodePageDecodesTheHtmlBody)
{
    RawMailBody raw;
    raw.html = "<p>\x93\xfa\x96\x7b</p>";
    raw.internetCodePage = 932;
    EXPECT_EQ(BuildMailBody(raw, {}, 1252).HTML, QStringLiteral("<p>&#26085;&#26412;</p>"));
}

}  // namespace
}  // namespace body
