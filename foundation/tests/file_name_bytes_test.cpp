/*
 * Checks how the bytes of a file name become a QString: DecodeFileName keeps bytes that are not
 * UTF-8, HasRawBytes reports them, PrintableFileName escapes them and RequireUTF8Name throws on
 * them. Each row runs through all four.
 */
#include "foundation/files/file_name_bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace foundation;

namespace {

// What a name's bytes become: UTF-8 characters as they are, every byte of a
// sequence that is not UTF-8 kept (and printed as \xNN), never U+FFFD.
TEST(FileNameBytes, BytesThatAreNotUTF8AreKeptAndPrintedEscaped)
{
    // Literals such as "a\xc0\xaf" "b" are split because a hex escape takes in every hex digit
    // that follows, and b is one.
    const struct {
        const char* name;
        QByteArray bytes;
        // Separate from printed: control characters are escaped for display too, yet they are
        // valid UTF-8 and leave raw false.
        bool raw;
        QString printed;
    } cases[] = {
        {"plain", "out.pst", false, QStringLiteral("out.pst")},
        {"UTF-8 letters", "Gr\xc3\xbc\xc3\x9f" "e.pst", false, QString::fromUtf8("Grüße.pst")},
        {"four-byte character", "\xf0\x9f\x93\xa7.pst", false, QString::fromUtf8("📧.pst")},
        {"a stray byte", "out\xfe.pst", true, QStringLiteral("out\\xFE.pst")},
        {"a stray byte after a four-byte character", "\xf0\x9f\x93\xa7\xe7", true,
         QString::fromUtf8("📧") + QStringLiteral("\\xE7")},
        {"Latin-1", "caf\xe9.ost", true, QStringLiteral("caf\\xE9.ost")},
        {"overlong slash", "a\xc0\xaf" "b", true, QStringLiteral("a\\xC0\\xAFb")},
        {"encoded surrogate", "\xed\xa0\x80", true, QStringLiteral("\\xED\\xA0\\x80")},
        {"cut-off character", "a\xe2\x82", true, QStringLiteral("a\\xE2\\x82")},
        {"above U+10FFFF", "\xf4\x90\x80\x80", true, QStringLiteral("\\xF4\\x90\\x80\\x80")},
        {"terminal control", "a\x1b[2Jb\n", false, QStringLiteral("a\\x1B[2Jb\\x0A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = DecodeFileName(c.bytes);
        EXPECT_EQ(HasRawBytes(name), c.raw);
        EXPECT_EQ(PrintableFileName(name), c.printed);
        EXPECT_FALSE(name.contains(QChar(0xFFFD)));
        if (c.raw)
            EXPECT_THROW(RequireUTF8Name(name), std::runtime_error);
        else
            EXPECT_NO_THROW(RequireUTF8Name(name));
    }
    // Two names that differ in a byte stay two names.
    EXPECT_NE(DecodeFileName("out\xfe.pst"), DecodeFileName("out\xff.pst"));
    // EF BF BD is a real U+FFFD in the name, which a stray byte must not be mistaken for.
    EXPECT_NE(DecodeFileName("out\xfe.pst"), DecodeFileName("out\xef\xbf\xbd.pst"));
}

}  // namespace
