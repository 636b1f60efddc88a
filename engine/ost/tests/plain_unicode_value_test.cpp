// Which UTF-16 values the engine reads from their bytes, checked against the
// conversion libpff's record entry reads hand every Unicode value to
// (libpff_mapi_value_*, exported by the release): each case the bytes answer
// gives libpff's text, and each refused case is one where libpff's answer is
// not what the bytes say, or an edge left to it.

#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/plain_unicode_value.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <dlfcn.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

using SizeOf = int (*)(uint32_t, const uint8_t*, size_t, int, size_t*, libpff_error_t**);
using Utf16Of = int (*)(uint32_t, const uint8_t*, size_t, int, uint16_t*, size_t, libpff_error_t**);
using Utf8Of = int (*)(uint32_t, const uint8_t*, size_t, int, uint8_t*, size_t, libpff_error_t**);

constexpr uint32_t kUnicode = 0x001F;

struct Conversion {
    SizeOf utf16Size = nullptr;
    Utf16Of utf16 = nullptr;
    SizeOf utf8Size = nullptr;
    Utf8Of utf8 = nullptr;

    static Conversion library()
    {
        Conversion c;
        c.utf16Size = reinterpret_cast<SizeOf>(dlsym(RTLD_DEFAULT, "libpff_mapi_value_get_data_as_utf16_string_size"));
        c.utf16 = reinterpret_cast<Utf16Of>(dlsym(RTLD_DEFAULT, "libpff_mapi_value_get_data_as_utf16_string"));
        c.utf8Size = reinterpret_cast<SizeOf>(dlsym(RTLD_DEFAULT, "libpff_mapi_value_get_data_as_utf8_string_size"));
        c.utf8 = reinterpret_cast<Utf8Of>(dlsym(RTLD_DEFAULT, "libpff_mapi_value_get_data_as_utf8_string"));
        return c;
    }
    bool found() const { return utf16Size && utf16 && utf8Size && utf8; }

    // libpff's UTF-16 and UTF-8 forms of the bytes, each with the NUL it
    // adds; nullopt where a size or a read fails.
    std::optional<std::pair<std::u16string, QByteArray>> convert(const QByteArray& bytes) const
    {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        size_t size16 = 0;
        size_t size8 = 0;
        libpff_error_t* error = nullptr;
        const bool sized = utf16Size(kUnicode, data, size_t(bytes.size()), 1252, &size16, &error) == 1 &&
                           utf8Size(kUnicode, data, size_t(bytes.size()), 1252, &size8, &error) == 1;
        libpff_error_free(&error);
        if (!sized || size16 == 0 || size8 == 0)
            return std::nullopt;
        std::u16string text16(size16, u'\xAAAA');
        QByteArray text8(qsizetype(size8), '\xAA');
        const bool read = utf16(kUnicode, data, size_t(bytes.size()), 1252, reinterpret_cast<uint16_t*>(text16.data()),
                                size16, &error) == 1 &&
                          utf8(kUnicode, data, size_t(bytes.size()), 1252, reinterpret_cast<uint8_t*>(text8.data()),
                               size8, &error) == 1;
        libpff_error_free(&error);
        if (!read)
            return std::nullopt;
        return std::make_pair(text16, text8);
    }
};

QByteArray littleEndian(std::initializer_list<char16_t> units)
{
    QByteArray bytes;
    for (char16_t u : units) {
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

bool plain(const QByteArray& bytes)
{
    if (bytes.size() % 2 != 0)
        return false;
    std::vector<char16_t> units(std::size_t(bytes.size() / 2));
    if (!units.empty())
        std::memcpy(units.data(), bytes.constData(), std::size_t(bytes.size()));
    return plainUnicodeUnits(units.data(), units.size());
}

// What the bytes say: their units up to a NUL at the end, then one NUL.
std::pair<std::u16string, QByteArray> naive(const QByteArray& bytes)
{
    std::u16string text(std::size_t(bytes.size() / 2), u'\0');
    std::memcpy(text.data(), bytes.constData(), text.size() * 2);
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    const QByteArray text8 = QString::fromStdU16String(text).toUtf8() + QByteArray(1, '\0');
    text.push_back(0);
    return {text, text8};
}

struct Case {
    const char* name;
    QByteArray bytes;
    bool plain;
    bool libpffDiffers;  // for a refused case: libpff's answer is not what the bytes say
};

}  // namespace

TEST(PlainUnicodeValue, CraftedValuesAreAnsweredOnlyWhereLibpffReadsThemAsTheySay)
{
    ASSERT_TRUE(checkedLibpffRelease()) << "libpff " << libpff_get_version() << " is not the checked release";
    const Conversion library = Conversion::library();
    ASSERT_TRUE(library.found()) << "libpff exports no libpff_mapi_value_* conversions";
    const Case cases[] = {
        {"text", littleEndian({u'a', u'b', 0x00E9, 0x4E00}), true, false},
        {"text and its NUL", littleEndian({u'a', u'b', 0}), true, false},
        {"first unit with a zero low byte", littleEndian({0x3000, u'a'}), true, false},
        {"byte order mark, not a character, elsewhere", littleEndian({u'a', 0xFEFF, 0xFFFE, 0xFFFF}), true, false},
        {"byte order mark first", littleEndian({0xFEFF, u'a'}), false, true},
        {"swapped byte order mark first", littleEndian({0xFFFE, 0x6100}), false, true},
        {"NUL inside", littleEndian({u'a', 0, u'b', 0}), false, true},
        {"two NULs at the end", littleEndian({u'a', 0, 0}), false, false},
        {"lone high surrogate", littleEndian({0xD800, u'a'}), false, true},
        {"high surrogate at the end", littleEndian({u'a', 0xD800}), false, true},
        {"lone low surrogate", littleEndian({0xDC00, u'a'}), false, true},
        {"valid surrogate pair", littleEndian({u'a', 0xD83D, 0xDE00}), false, true},
        {"odd size", QByteArray("a\0b", 3), false, true},
        {"one byte", QByteArray("a", 1), false, true},
        {"NUL alone", littleEndian({0}), false, false},
        {"empty", QByteArray(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain(c.bytes), c.plain);
        const auto answer = library.convert(c.bytes);
        if (c.plain) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(*answer, naive(c.bytes));
        } else if (c.libpffDiffers) {
            EXPECT_TRUE(!answer || c.bytes.size() % 2 != 0 || *answer != naive(c.bytes));
        }
    }
}

TEST(PlainUnicodeValue, RandomPlainValuesReadAsLibpffReadsThem)
{
    ASSERT_TRUE(checkedLibpffRelease());
    const Conversion library = Conversion::library();
    ASSERT_TRUE(library.found());
    // Units near every boundary the conversions care about.
    const char16_t alphabet[] = {u'a',   0,      0x7F,   0x80,   0x7FF,  0x800,  0x100,  0x3000, 0x4E00,
                                 0xFEFF, 0xFFFE, 0xFFFF, 0xFFFD, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000};
    std::mt19937 random(20261217);
    int answered = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // Short values, and long ones (a vector or more) with a few odd units.
        const bool longer = round % 2 == 1;
        const int length = int(random() % (longer ? 40 : 7));
        for (int i = 0; i < length; ++i) {
            const char16_t u = longer && random() % 16 != 0 ? char16_t(u'a' + random() % 26)
                                                            : alphabet[random() % std::size(alphabet)];
            bytes.append(char(u & 0xFF));
            bytes.append(char(u >> 8));
        }
        if (!plain(bytes))
            continue;
        ++answered;
        const auto answer = library.convert(bytes);
        ASSERT_TRUE(answer) << bytes.toHex(' ').toStdString();
        ASSERT_EQ(*answer, naive(bytes)) << bytes.toHex(' ').toStdString();
    }
    EXPECT_GT(answered, 4000);
}

TEST(PlainUnicodeValue, AnOddUnitIsSeenWhereverItIs)
{
    // Every place of a value longer than two vectors, so that each lane and
    // the tail of the scan meet it.
    for (const char16_t odd : {char16_t(0), char16_t(0xD800), char16_t(0xDBFF), char16_t(0xDC00), char16_t(0xDFFF)})
        for (std::size_t at = 0; at < 21; ++at) {
            std::u16string units(21, u'x');
            units[at] = odd;
            const bool endingNul = odd == 0 && at == 20;
            EXPECT_EQ(plainUnicodeUnits(units.data(), units.size()), endingNul)
                << "unit " << std::hex << int(odd) << " at " << std::dec << at;
        }
    const std::u16string clean(21, u'x');
    EXPECT_TRUE(plainUnicodeUnits(clean.data(), clean.size()));
}
