#include "platform/system/file_name_bytes.h"

#include <gtest/gtest.h>

using namespace sys;

namespace {

// What a name's bytes become: UTF-8 characters as they are, every byte of a
// sequence that is not UTF-8 kept (and printed as \xNN), never U+FFFD; and
// the way back gives the very bytes, so the file opened is the file named.
TEST(FileNameBytes, BytesThatAreNotUTF8AreKeptPrintedEscapedAndGivenBack)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool raw;
        QString printed;
    } cases[] = {
        {"empty", "", false, QString()},
        {"plain", "out.pst", false, QStringLiteral("out.pst")},
        {"UTF-8 letters",
         "Gr\xc3\xbc\xc3\x9f"
         "e.pst",
         false, QString::fromUtf8("Grüße.pst")},
        {"four-byte character", "\xf0\x9f\x93\xa7.pst", false, QString::fromUtf8("📧.pst")},
        {"a real U+FFFD", "out\xef\xbf\xbd.pst", false, QString::fromUtf8("out\xef\xbf\xbd.pst")},
        {"a stray byte", "out\xfe.pst", true, QStringLiteral("out\\xFE.pst")},
        {"a stray byte after a four-byte character", "\xf0\x9f\x93\xa7\xe7", true,
         QString::fromUtf8("📧") + QStringLiteral("\\xE7")},
        {"a four-byte character whose low half looks like a kept byte", "\xf0\x90\x82\x80", false,
         QString::fromUtf8("\xf0\x90\x82\x80")},
        {"invalid lead", "caf\xe9.ost", true, QStringLiteral("caf\\xE9.ost")},
        {"continuation without a lead",
         "a\x80"
         "b",
         true, QStringLiteral("a\\x80b")},
        {"overlong slash",
         "a\xc0\xaf"
         "b",
         true, QStringLiteral("a\\xC0\\xAFb")},
        {"overlong three-byte form", "\xe0\x80\xaf", true, QStringLiteral("\\xE0\\x80\\xAF")},
        {"encoded surrogate U+D800", "\xed\xa0\x80", true, QStringLiteral("\\xED\\xA0\\x80")},
        {"encoded U+DCFE, the form of a kept byte", "x\xed\xb3\xbe", true, QStringLiteral("x\\xED\\xB3\\xBE")},
        {"truncated sequence", "a\xe2\x82", true, QStringLiteral("a\\xE2\\x82")},
        {"truncated at the end", "a\xf0\x9f\x93", true, QStringLiteral("a\\xF0\\x9F\\x93")},
        {"above U+10FFFF", "\xf4\x90\x80\x80", true, QStringLiteral("\\xF4\\x90\\x80\\x80")},
        {"terminal control", "a\x1b[2Jb\n", false, QStringLiteral("a\\x1B[2Jb\\x0A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = DecodeFileName(c.bytes);
        EXPECT_EQ(HasRawBytes(name), c.raw);
        EXPECT_EQ(PrintableFileName(name), c.printed);
        EXPECT_EQ(name.contains(QChar(0xFFFD)), c.bytes.contains("\xef\xbf\xbd"));
        EXPECT_EQ(EncodeFileName(name), c.bytes);
        if (!c.raw) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes));
        }
    }
    // Two names that differ in a byte stay two names.
    EXPECT_NE(DecodeFileName("out\xfe.pst"), DecodeFileName("out\xff.pst"));
    EXPECT_NE(DecodeFileName("out\xfe.pst"), DecodeFileName("out\xef\xbf\xbd.pst"));
}

// A surrogate no decoded name holds still gets bytes of its own: never those
// of U+FFFD, which would open the file a real U+FFFD names.
TEST(FileNameBytes, ASurrogateNoNameHoldsIsNeverWrittenAsU_FFFD)
{
    const struct {
        const char* name;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"lone high surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
         "a\xed\xa0\x80"
         "b"},
        {"low surrogate below the kept range", QString(QChar(0xDC41)), "\xed\xb1\x81"},
        {"a high surrogate whose low half is in the kept range", QString(QChar(0xDBFF)) + QChar(0xDCFE),
         "\xf4\x8f\xb3\xbe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeFileName(c.text), c.bytes);
    }
}

// Messages carry names: their kept bytes are printed as \xNN, line breaks
// and other text stay as they are.
TEST(FileNameBytes, PrintableTextEscapesOnlyKeptBytes)
{
    const QString name = DecodeFileName("/tmp/out\xfe.pst");
    EXPECT_EQ(PrintableText(QStringLiteral("Cannot open \"") + name + QStringLiteral("\"\r\nGr\u00fc\u00dfe")),
              QStringLiteral("Cannot open \"/tmp/out\\xFE.pst\"\r\nGr\u00fc\u00dfe"));
    EXPECT_EQ(PrintableText(QString::fromUtf8("\xf0\x90\x82\x80")), QString::fromUtf8("\xf0\x90\x82\x80"));
}

}  // namespace
