/*
 * Checks language discovery, translated language names and catalogue lookup against real
 * catalogues. The fixture tests first write .mo files below a temporary folder, then point a
 * gettext instance at a folder and, where a list is wanted, build it on that instance and load it.
 * The files have to exist before the list is loaded, since loading is what looks for them. The
 * last test needs no files and covers the conversion between language codes and numeric locale
 * ids.
 */
#include "foundation/language/language_list.h"

#include "foundation/tests/gettext_catalogue_fixture.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

using namespace foundation;
using foundation_test::writeCatalogue;

namespace {

class LanguageListTest : public ::testing::Test {
protected:
    // The domain becomes the file name below the language's LC_MESSAGES folder. Tests that only
    // need a catalogue to exist use the single default entry.
    void install(const std::string& code, const std::string& domain = "default",
                 std::vector<foundation_test::PoEntry> entries = {{"Open", "x"}})
    {
        writeCatalogue(dir / code / "LC_MESSAGES" / (domain + ".mo"), entries);
    }
    QString folder() const { return QString::fromStdString(dir.path().string()); }

    // GoogleTest builds a new fixture for each test, so no test sees the catalogues of another.
    testing_support::TempDir dir;
};

TEST_F(LanguageListTest, InstalledCataloguesThenEnglish)
{
    install("de");
    install("ru");
    install("fr", "other");  // not a catalogue of the default domain
    TGnuGettextInstance gettext(folder());
    TGTLanguageList list(gettext);
    list.LoadLanguages();
    // "fr" has no catalogue of the default domain, so the list holds "de", "ru" and the English
    // entry that is put at the end.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.code(0), QStringLiteral("de"));
    EXPECT_EQ(list.name(0), QStringLiteral("German"));
    EXPECT_EQ(list.name(1), QStringLiteral("Russian"));
    EXPECT_EQ(list.code(2), QStringLiteral("en"));
    EXPECT_EQ(list.name(2), QStringLiteral("English"));
    EXPECT_EQ(list.getCode(QStringLiteral("RUSSIAN")), QStringLiteral("ru"));
    // An unknown name gives an empty code, while a known one is matched without regard to case.
    EXPECT_EQ(list.getCode(QStringLiteral("Klingon")), QString());
}

TEST_F(LanguageListTest, EnglishCatalogueIsNotOfferedTwice)
{
    install("en");
    install("pt");
    TGnuGettextInstance gettext(folder());
    TGTLanguageList list(gettext);
    list.LoadLanguages();
    // "en" and "pt" only: the installed English catalogue takes the place of the entry that would
    // otherwise be added, so there are not three.
    EXPECT_EQ(list.Count(), 2);
    // A regional code falls back to its language; an unlisted two-letter
    // code has no name.
    EXPECT_EQ(list.getName(QStringLiteral("pt_BR")), list.getName(QStringLiteral("pt")));
    EXPECT_FALSE(list.getName(QStringLiteral("pt")).isEmpty());
    EXPECT_EQ(list.getName(QStringLiteral("xx")), QString());
}

TEST_F(LanguageListTest, NamesAreTranslatedInTheLanguagesDomain)
{
    install("de");
    // The English language names serve as msgids in this second domain.
    install("de", "languages", {{"German", "Deutsch"}, {"English", "Englisch"}});
    TGnuGettextInstance gettext(folder());
    gettext.UseLanguage(QStringLiteral("de_AT"));  // falls back to de
    TGTLanguageList list(gettext);
    list.LoadLanguages();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.name(0), QStringLiteral("Deutsch"));
    EXPECT_EQ(list.name(1), QStringLiteral("Englisch"));

    // Takes effect at once, without loading again. The names stay translated, so "Deutsch" still
    // leads to "de".
    list.setInstalledOnly(false);  // the fixed list of ten
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.getCode(QStringLiteral("Deutsch")), QStringLiteral("de"));
}

TEST_F(LanguageListTest, ADomainBoundToAFileUsesItWhateverTheLanguage)
{
    // Both catalogues translate the same msgid, but differently, so the text that comes back tells
    // which file was read.
    install("de", "langcode", {{"de", "per-language"}});
    writeCatalogue(dir / "languagecodes.mo", {{"de", "German"}});
    TGnuGettextInstance gettext(folder());
    const QString domain = QStringLiteral("langcode");
    gettext.bindtextdomainToFile(domain, folder() + "/languagecodes.mo");
    for (const char* language : {"", "de", "fr"}) {
        SCOPED_TRACE(language);
        gettext.UseLanguage(QString::fromUtf8(language));
        EXPECT_EQ(gettext.dgettext(domain, QStringLiteral("de")), QStringLiteral("German"));
        // A msgid that the bound file lacks comes back unchanged.
        EXPECT_EQ(gettext.dgettext(domain, QStringLiteral("fr")), QStringLiteral("fr"));
    }
    // Bound again to a file that is not there: untranslated, not the old
    // file's texts, not the language folder's.
    gettext.bindtextdomainToFile(domain, folder() + "/missing.mo");
    EXPECT_EQ(gettext.dgettext(domain, QStringLiteral("de")), QStringLiteral("de"));
}

TEST_F(LanguageListTest, LanguageCodesCannotNameOtherFolders)
{
    // A catalogue outside the locale folder, which a code such as "../x"
    // would reach.
    install("de");
    // Seen from this folder, "../de" is the catalogue just installed. If the code were accepted,
    // "Open" would come back as "x".
    TGnuGettextInstance gettext(folder() + "/sub");
    gettext.UseLanguage(QStringLiteral("../de"));
    EXPECT_EQ(gettext.GetCurrentLanguage(), QString());
    EXPECT_EQ(gettext.gettext(QStringLiteral("Open")), QStringLiteral("Open"));
    for (const char* code : {"../..", "de/../de", "", "d"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(TGnuGettextInstance::isLanguageCode(QString::fromUtf8(code)));
    }
    // Accepted forms include a region after "_", a modifier after "@" and a code of three letters.
    for (const char* code : {"de", "pt_BR", "sr_RS@latin", "fil"})
        EXPECT_TRUE(TGnuGettextInstance::isLanguageCode(QString::fromUtf8(code))) << code;
}

TEST(LanguagesEx, CodesAndLocaleIds)
{
    const TLanguagesEx& languages = LanguagesEx();
    const std::uint32_t de = languages.GetGNUGetTextID(QStringLiteral("de"));
    // A bare language shares the id of its main region, and the id turns back into the full form
    // "de_DE".
    EXPECT_EQ(de, languages.GetGNUGetTextID(QStringLiteral("de_DE")));
    EXPECT_EQ(de, 0x0407u);  // the Windows locale id of German (Germany)
    EXPECT_EQ(languages.GetGNUGetTextNames(de), QStringLiteral("de_DE"));
    EXPECT_EQ(languages.GetISO3166NameFromID(de), QStringLiteral("DE"));
    EXPECT_EQ(languages.GetISO639NameFromID(de), QStringLiteral("de"));
    // A country or a language can belong to several locales, so the test only rules out 0, the
    // result for unknown names. Case does not matter: "fr" works as a country and "RU" as a
    // language.
    EXPECT_NE(languages.GetIDFromISO3166Name(QStringLiteral("fr")), 0u);
    EXPECT_NE(languages.GetIDFromFromISO639Name(QStringLiteral("RU")), 0u);
    EXPECT_EQ(languages.GetGNUGetTextID(QStringLiteral("zz_ZZ")), 0u);
    EXPECT_EQ(languages.GetGNUGetTextNames(0xfffffu), QStringLiteral("<unknown>"));
}

}  // namespace
