/*
 * Checks that compiled gettext catalogues are read correctly and that broken ones are refused. The
 * valid files come from msgfmt, so the reader is measured against the real tool in both byte
 * orders and with a charset other than UTF-8. The damaged ones are made by patching or cutting the
 * bytes of a valid file.
 */
#include "foundation/language/mo_catalogue.h"

#include "foundation/tests/gettext_catalogue_fixture.h"
#include "testing/case_names.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace foundation;
using foundation_test::writeCatalogue;

namespace {

// A file that cannot be opened fails the test and yields an empty array. EXPECT is used because
// ASSERT needs a function that returns void.
QByteArray readAll(const std::filesystem::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

class MoByteOrder : public ::testing::TestWithParam<const char*> {};

// The plural and the context entry are passed as raw PO text, since PoEntry has no fields for
// them.
TEST_P(MoByteOrder, ReadsTranslationsPluralsAndContexts)
{
    testing_support::TempDir dir;
    const auto file = dir / "de.mo";
    writeCatalogue(file,
                   {{"Open",
                     "\xC3\x96"
                     "ffnen"},
                    {"Untranslated", ""}},
                   "UTF-8", GetParam(),
                   "msgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n\n"
                   "msgctxt \"menu\"\nmsgid \"Close\"\nmsgstr \"Schlie\xC3\x9F"
                   "en\"\n");
    MoCatalogue c;
    QString error;
    ASSERT_TRUE(c.loadFile(QString::fromStdString(file.string()), &error)) << error.toStdString();
    EXPECT_EQ(c.lookup(QStringLiteral("Open")), QString::fromUtf8("\xC3\x96"
                                                                  "ffnen"));
    // A plural entry is found by its singular msgid and gives the first form.
    EXPECT_EQ(c.lookup(QStringLiteral("file")), QStringLiteral("Datei"));
    // An entry with an empty translation counts as absent, so a caller can tell it from a
    // translated one.
    EXPECT_FALSE(c.lookup(QStringLiteral("Untranslated")));
    EXPECT_FALSE(c.lookup(QStringLiteral("Close")));  // only under its context
    EXPECT_FALSE(c.lookup(QStringLiteral("Missing")));
}

INSTANTIATE_TEST_SUITE_P(Both, MoByteOrder, ::testing::Values("little", "big"),
                         testing_support::namedBy([](const char* order) { return order; }));

TEST(MoCatalogue, DecodesTheDeclaredCharset)
{
    testing_support::TempDir dir;
    const auto file = dir / "fr.mo";
    // Each E9 byte is one "é" in this charset; decoded properly, it equals the two bytes C3 A9 of
    // the UTF-8 text below.
    writeCatalogue(file, {{"Folder", "Dossier cr\xE9\xE9"}}, "ISO-8859-1");
    MoCatalogue c;
    ASSERT_TRUE(c.loadFile(QString::fromStdString(file.string())));
    EXPECT_EQ(c.lookup(QStringLiteral("Folder")), QString::fromUtf8("Dossier cr\xC3\xA9\xC3\xA9"));
}

// A damaged catalogue is refused whole, without reading outside the file.
TEST(MoCatalogue, RefusesDamagedFiles)
{
    testing_support::TempDir dir;
    const auto file = dir / "x.mo";
    writeCatalogue(file, {{"Open", "Offnen"}, {"Save", "Sichern"}});
    const QByteArray good = readAll(file);
    // Makes sure that the header positions patched below exist and that the cut at 20 bytes really
    // shortens the file.
    ASSERT_GT(good.size(), 40);

    // Patches a copy, lowest byte first, as the file was written in little-endian order. The value
    // 0x00020000 at 4 gives the bytes 00 00 02 00.
    auto withU32 = [&](int at, quint32 value) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((value >> (8 * i)) & 0xff);
        return b;
    };
    // Offset of the table of original strings. Two bytes are enough for a file this small.
    const quint32 originals = quint32(uchar(good[12])) | quint32(uchar(good[13])) << 8;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The header holds the magic number at 0, the revision at 4, the string count at 8 and the
    // table offset at 12. Each table entry is a length followed by an offset, hence the 4 added
    // for the offset.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut in the header", good.left(20)},
        {"cut in the strings", good.left(good.size() - 3)},
        {"wrong magic", withU32(0, 0x12345678)},
        {"unknown revision", withU32(4, 0x00020000)},
        {"huge count", withU32(8, 0x7fffffff)},
        {"table outside", withU32(12, 0xfffffff0)},
        {"string offset outside", withU32(int(originals) + 4, 0xffffff00)},
        {"string length outside", withU32(int(originals), 0xffffff00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoCatalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.load(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        // A refusal must leave nothing behind that could be looked up.
        EXPECT_EQ(catalogue.size(), 0);
    }
    // The untouched bytes load, so the refusals above are due to the damage alone.
    MoCatalogue catalogue;
    EXPECT_TRUE(catalogue.load(good));
    EXPECT_EQ(catalogue.lookup(QStringLiteral("Save")), QStringLiteral("Sichern"));
}

}  // namespace
