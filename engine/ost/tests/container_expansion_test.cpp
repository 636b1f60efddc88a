/*
 * Feeds containers built in memory to expandMime and expandTnef and checks the bodies and
 * attachments that come out. The MIME sample is a fixed text, while TnefBuilder assembles TNEF
 * streams from chained attributes and closes them with bytes(). Both functions return a result
 * that tests false when the input is refused, so the tests assert it before they look inside. Text
 * and HTML are optional in the same way.
 */
#include "engine/ost/container_expansion.h"

#include "engine/ost/tests/pff_export.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The samples are written with bare \n, while MIME lines end in CRLF. The input must not hold \r\n
// already, as that would become \r\r\n, and it ends at its first zero byte.
QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// A clear-signed S/MIME container as Outlook stores it (smime.p7m).
const QByteArray kSignedMime = crlf(
    "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; boundary=\"b1\"\n"
    "\n"
    "--b1\n"
    "Content-Type: multipart/mixed; boundary=\"b2\"\n"
    "\n"
    "--b2\n"
    "Content-Type: text/plain; charset=windows-1252\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Caf=E9\n"
    "--b2\n"
    "Content-Type: text/html; charset=utf-8\n"
    "\n"
    "<p>Caf\xC3\xA9</p>\n"
    "--b2\n"
    "Content-Type: application/octet-stream; name=\"data.bin\"\n"
    "Content-Disposition: attachment; filename=\"data.bin\"\n"
    "Content-ID: <part1@example.com>\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "AAECAwQ=\n"
    "--b2--\n"
    "--b1\n"
    "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"\n"
    "Content-Disposition: attachment; filename=\"smime.p7s\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "MIIB\n"
    "--b1--\n");

// A TNEF stream (MS-OXTNEF) built attribute by attribute.
class TnefBuilder {
public:
    // The signature and key come first in the stream, so they are written on construction and
    // attributes can only follow them.
    TnefBuilder()
    {
        put32(0x223E9F78);  // TNEF signature
        put16(0x0001);      // legacy key
    }
    // Writes level, id, data length, data and checksum, in that order. The length counts the data
    // alone. Attributes stand in the stream in the order of the calls, and returning the builder
    // lets them be chained.
    TnefBuilder& attribute(std::uint8_t level, std::uint32_t id, const QByteArray& data)
    {
        m_out.append(static_cast<char>(level));
        put32(id);
        put32(static_cast<std::uint32_t>(data.size()));
        m_out.append(data);
        std::uint16_t sum = 0;
        // The checksum is the sum of the data bytes, kept to 16 bits. The cast to an unsigned byte
        // matters where char is signed: 0xFF must add 255, not -1. The nine data bytes of the
        // attachment test add up to 856, or 0x0358, stored as 58 03.
        for (char c : data)
            sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(c));
        put16(sum);
        return *this;
    }
    QByteArray bytes() const { return m_out; }

    // One MAPI property list holding a single binary or 8-bit string value.
    static QByteArray props(std::uint16_t type, std::uint16_t id, const QByteArray& value)
    {
        // The int argument only selects the private constructor, which writes no signature: the
        // list is nested in an attribute's data and must not start like a stream.
        TnefBuilder p(0);
        p.put32(1);
        p.put16(type);
        p.put16(id);
        p.put32(1);
        // The length is that of the value without its padding, so a reader can tell the two apart.
        p.put32(static_cast<std::uint32_t>(value.size()));
        p.m_out.append(value);
        // The 16 bytes before the value are already a multiple of four, so the value's size
        // decides the padding. The 14-byte name makes 30 bytes and gets two zeros; the 12-byte
        // HTML makes 28 and gets none.
        while (p.m_out.size() % 4)
            p.m_out.append('\0');
        return p.m_out;
    }

private:
    explicit TnefBuilder(int) {}
    void put16(std::uint16_t v)
    {
        m_out.append(static_cast<char>(v & 0xFF));
        m_out.append(static_cast<char>(v >> 8));
    }
    void put32(std::uint32_t v)
    {
        // The low half goes first, and put16 writes the low byte first, so 0x223E9F78 becomes 78
        // 9F 3E 22.
        put16(static_cast<std::uint16_t>(v & 0xFFFF));
        put16(static_cast<std::uint16_t>(v >> 16));
    }
    QByteArray m_out;
};

constexpr std::uint8_t kLevelMessage = 1;
constexpr std::uint8_t kLevelAttachment = 2;
constexpr std::uint32_t kAttTnefVersion = 0x00089006;
constexpr std::uint32_t kAttMapiProps = 0x00069003;
constexpr std::uint32_t kAttAttachRendData = 0x00069002;
constexpr std::uint32_t kAttAttachTitle = 0x00018010;
constexpr std::uint32_t kAttAttachData = 0x0006800F;
constexpr std::uint32_t kAttAttachment = 0x00069005;

}  // namespace

TEST(MimeExpansion, SignedContainerGivesFilePartsAndBodies)
{
    const auto expanded = expandMime(kSignedMime);
    ASSERT_TRUE(expanded);
    ASSERT_TRUE(expanded->text);
    // The two bodies store é differently, as =E9 in windows-1252 and as C3 A9 in UTF-8, and must
    // decode to the same character. Line ends around the bodies are not part of the check.
    EXPECT_EQ(expanded->text->trimmed(), QStringLiteral("Caf\u00E9"));
    ASSERT_TRUE(expanded->html);
    EXPECT_EQ(expanded->html->trimmed(), QStringLiteral("<p>Caf\u00E9</p>"));
    // The signature is no text, so it is dropped; the file part stays.
    ASSERT_EQ(expanded->attachments.size(), 1u);
    TPSTAttachItem& part = *expanded->attachments[0];
    EXPECT_EQ(part.FileName(), QStringLiteral("data.bin"));
    // The angle brackets of the Content-ID header are not part of the id.
    EXPECT_EQ(part.ContentID(), QStringLiteral("part1@example.com"));
    EXPECT_EQ(part.ContentType(), QStringLiteral("application/octet-stream"));
    // The explicit length is needed because the first byte is zero: without it the expected array
    // would be empty.
    EXPECT_EQ(part.Bytes(), QByteArray("\x00\x01\x02\x03\x04", 5));
    EXPECT_EQ(part.Size(), 5);
}

TEST(ContainerExpansion, OversizedContainersAreNotExpanded)
{
    // One byte above the limit is the smallest size that counts as oversized.
    const QByteArray huge(kMaxContainerSize + 1, 'a');
    EXPECT_FALSE(expandMime(huge));
    EXPECT_FALSE(expandTnef(huge));
}

// The data literal is split after \x9F because the b of "bin" is a hex digit and would be read as
// part of the escape.
TEST(TnefExpansion, AttachmentDataIsCopiedByteForByte)
{
    // Data with zeros and bytes above 0x7F: a conversion to text would change it.
    const QByteArray data(
        "\x00\xFF\x80\x9F"
        "bin\x00\x01",
        9);
    const QByteArray html("<p>Hello</p>");
    // The rendering data attribute opens an attachment, so the title, data and property attributes
    // after it belong to that one. The lengths 10 and 14 of the two names include their closing
    // zero.
    const QByteArray stream = TnefBuilder()
                                  .attribute(kLevelMessage, kAttTnefVersion, QByteArray("\x00\x00\x01\x00", 4))
                                  .attribute(kLevelMessage, kAttMapiProps, TnefBuilder::props(0x0102, 0x1013, html))
                                  .attribute(kLevelAttachment, kAttAttachRendData, QByteArray(14, '\0'))
                                  .attribute(kLevelAttachment, kAttAttachTitle, QByteArray("SHORT.BIN", 10))
                                  .attribute(kLevelAttachment, kAttAttachData, data)
                                  .attribute(kLevelAttachment, kAttAttachment,
                                             TnefBuilder::props(0x001E, 0x3707, QByteArray("long name.bin", 14)))
                                  .bytes();
    const auto expanded = expandTnef(stream);
    ASSERT_TRUE(expanded);
    ASSERT_TRUE(expanded->html);
    EXPECT_EQ(*expanded->html, QString::fromLatin1(html));
    ASSERT_EQ(expanded->attachments.size(), 1u);
    TPSTAttachItem& a = *expanded->attachments[0];
    // The attachment carries two names, and the long one from its property list wins over the
    // title SHORT.BIN.
    EXPECT_EQ(a.FileName(), QStringLiteral("long name.bin"));
    EXPECT_EQ(a.Bytes(), data);
    EXPECT_EQ(a.Size(), data.size());
}

TEST(TnefExpansion, NoTnefIsRefused)
{
    // The first input lacks the signature; the second is the signature alone, with nothing after
    // it.
    for (const QByteArray& bad : {QByteArray("not a tnef stream at all"), QByteArray("\x78\x9F\x3E\x22", 4)})
        EXPECT_FALSE(expandTnef(bad)) << bad.toHex().toStdString();
}
