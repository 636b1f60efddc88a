/*
 * Checks how the interface language is chosen from two settings stores and how it is written back.
 * The first test fills a desktop and a registry store, lets ApplyLanguage pick from them, and
 * compares both its result and the gettext instance's current language. The second sends a
 * language through StoreLanguage and reads it back with ApplyLanguage.
 */
#include "app/wizard/interface_language.h"

#include "foundation/xml/xml_ini_store.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// A null language leaves the store without the key, while an empty one is written as a value, so
// the cases can tell "absent" from "empty".
foundation::IXMLIniPtr storeWith(const QString& key, const QString& language)
{
    foundation::IXMLIniPtr store = foundation::TXMLIni::Create();
    if (!language.isNull()) {
        bool opened = false;
        EXPECT_TRUE(store->OpenKey(key, true, opened));
        EXPECT_TRUE(store->WriteString("language", language));
    }
    return store;
}

}  // namespace

TEST(InterfaceLanguage, TheStoredLanguageIsAppliedByItsFirstTwoLetters)
{
    struct Case {
        QString desktop;   // null: no value
        QString registry;  // null: no value
        QString applied;
    };
    // The desktop value wins over the registry: "de_DE" beats "fr" and is cut to "de". An empty
    // desktop value counts as none, so "nl" is taken; with neither, the result is "en".
    const Case cases[] = {
        {"de_DE", "fr", "de"}, {"english", QString(), "en"}, {"pt", QString(), "pt"}, {QString(), "fr_CA", "fr"},
        {"", "nl", "nl"},      {QString(), QString(), "en"},
    };
    for (const Case& c : cases) {
        foundation::TGnuGettextInstance gettext("/nonexistent/locale");
        const auto desktop = storeWith("Desktop", c.desktop);
        const auto registry = storeWith("SOFTWARE\\Fennick", c.registry);
        EXPECT_EQ(ApplyLanguage(desktop.get(), registry.get(), gettext), c.applied) << c.desktop.toStdString();
        EXPECT_EQ(gettext.GetCurrentLanguage(), c.applied);
    }
    foundation::TGnuGettextInstance gettext("/nonexistent/locale");
    EXPECT_EQ(ApplyLanguage(nullptr, nullptr, gettext), "en");
}

TEST(InterfaceLanguage, StoreLanguageWritesTheCurrentLanguage)
{
    foundation::TGnuGettextInstance gettext("/nonexistent/locale");
    gettext.UseLanguage("sv");
    const foundation::IXMLIniPtr desktop = foundation::TXMLIni::Create();
    StoreLanguage(*desktop, gettext);
    EXPECT_EQ(ApplyLanguage(desktop.get(), nullptr, gettext), "sv");
}
