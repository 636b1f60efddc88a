// The Help menu as the user opens it: the help document, the languages of
// the installed catalogues, the maker's pages and About.

#include "app/help/data_module_help.h"
#include "app/tests/gui_test_support.h"
#include "app/widgets/window_helpers.h"
#include "foundation/bus/message_bus.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::TDataModuleHelp;

QString folderOf(const testing_support::TempDir& dir)
{
    return QString::fromStdString(dir.path().string());
}

// Creates missing parent folders first, because QFile::open does not. ASSERT_TRUE returns from
// this function only, so after a failed open the calling test carries on with the failure
// recorded.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A stand-in for xdg-open that notes what it was asked to open.
struct FakeOpener {
    // The order of the members matters: log is built from dir, so dir has to come first.
    // Destruction runs the other way, so env goes before the folder that its PATH names.
    testing_support::TempDir dir;
    QString log = folderOf(dir) + QStringLiteral("/opened.txt");
    std::string path;
    std::unique_ptr<testing_support::ScopedEnv> env;

    FakeOpener()
    {
        // The script takes the name xdg-open and its folder goes to the head of PATH, so a lookup
        // by name finds it before the desktop's own. It appends its first argument to the log as
        // one line, so several openings add up.
        const QString script = folderOf(dir) + QStringLiteral("/xdg-open");
        writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.toUtf8() + "'\n");
        // Without the execute permission a PATH search would pass the script over.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = folderOf(dir).toStdString() + ":" + qEnvironmentVariable("PATH").toStdString();
        env = std::make_unique<testing_support::ScopedEnv>("PATH", path);
    }
    // The script runs as a separate process, so its log is polled until it holds at least the
    // expected number of lines or 10 seconds have passed. The result can be shorter or longer than
    // expected; the caller has to compare it. A log that does not exist yet counts as no lines.
    QStringList opened(int expected)
    {
        QElapsedTimer clock;
        clock.start();
        QStringList lines;
        while (clock.elapsed() < 10000) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            if (lines.size() >= expected)
                break;
            // Unlike a plain sleep, qWait keeps the event loop running between two reads.
            QTest::qWait(20);
        }
        return lines;
    }
};

TEST(HelpMenu, HelpDocumentItemAndWhichDocumentOpens)
{
    const struct {
        const char* name;
        bool chm, pdf;
        const char* opens;  // null: the item is hidden
    } cases[] = {
        {"no document", false, false, nullptr},
        {"CHM only", true, false, "TarvelConverter.chm"},
        {"PDF only", false, true, "TarvelConverter.pdf"},
        {"both: the PDF", true, true, "TarvelConverter.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir program;
        const QString folder = folderOf(program);
        if (c.chm)
            writeFile(folder + QStringLiteral("/TarvelConverter.chm"), "chm");
        if (c.pdf)
            writeFile(folder + QStringLiteral("/TarvelConverter.pdf"), "%PDF");
        // The documents are written before the module is built, since visibility is checked right
        // after with no refresh between. Only programFolder is given, so openDocument stays unset
        // and the document goes out through xdg-open.
        TDataModuleHelp help({folder});
        EXPECT_EQ(help.miHelp()->isVisible(), c.opens != nullptr);
        EXPECT_EQ(help.miHelp()->shortcut(), QKeySequence(Qt::Key_F1));
        if (!c.opens)
            continue;
        // PATH has to be changed before the trigger, or the desktop's own program would be
        // started.
        FakeOpener opener;
        help.miHelp()->trigger();
        // Comparing the whole list checks the folder as well as the name: with both documents
        // present the single line is the folder followed by /TarvelConverter.pdf.
        EXPECT_EQ(opener.opened(1), QStringList{folder + u'/' + QString::fromLatin1(c.opens)});
    }
}

TEST(HelpMenu, MakersPagesShowOnlyWhenConfigured)
{
    testing_support::TempDir program;
    // The links are left at their default, ProgramWebLinks(), which is empty as long as no
    // start-up code has set it. About needs no address and stays visible.
    TDataModuleHelp bare({folderOf(program)});
    EXPECT_FALSE(bare.miWriteUs()->isVisible());
    EXPECT_FALSE(bare.miWebSite()->isVisible());
    EXPECT_TRUE(bare.miAbout()->isVisible());

    TDataModuleHelp::TSetup setup{folderOf(program)};
    setup.links.webSite = QStringLiteral("https://www.example.org/TarvelConverter");
    setup.links.contact = QStringLiteral("https://www.example.org/contact");
    TDataModuleHelp help(setup);
    ASSERT_TRUE(help.miWriteUs()->isVisible());
    ASSERT_TRUE(help.miWebSite()->isVisible());
    FakeOpener opener;
    help.miWriteUs()->trigger();
    help.miWebSite()->trigger();
    EXPECT_EQ(opener.opened(2).size(), 2);
    QStringList opened = opener.opened(2);
    // The two openings are separate processes whose lines can land in either order, so both lists
    // are sorted before they are compared.
    opened.sort();
    QStringList expected{setup.links.contact, setup.links.webSite};
    expected.sort();
    EXPECT_EQ(opened, expected);
}

struct LanguageMenuFixture : ::testing::Test {
    // The initialisers build on each other: locale needs program, and gettext needs locale. A new
    // fixture is made for each test, so catalogues and announcement counts do not carry over.
    testing_support::TempDir program;
    QString locale = folderOf(program) + QStringLiteral("/locale");
    foundation::TGnuGettextInstance gettext{locale};
    foundation::TMessageBus bus;
    int published = 0;

    void SetUp() override
    {
        // The module announces on the program-wide bus, so this one is installed before a test
        // builds its module.
        foundation::setProgramMessageBus(&bus);
        bus.Subscribe(QStringLiteral("language.change"),
                      foundation::TMessageBusClientEvent(
                          this, [this](foundation::IMessageBusEx*, const QString&, const QVariant& data) {
                              // The announcement carries no payload; subscribers have to ask the
                              // translation for the new language.
                              EXPECT_TRUE(data.isNull());
                              ++published;
                          }));
    }
    // The bus is a member of the fixture, so the program-wide pointer has to be cleared before it
    // is destroyed.
    void TearDown() override { foundation::setProgramMessageBus(nullptr); }

    // Called by the tests rather than by SetUp, because they first write catalogues and choose the
    // language. The module keeps a reference to gettext and so must not outlive the fixture.
    std::unique_ptr<TDataModuleHelp> makeHelp()
    {
        TDataModuleHelp::TSetup setup{folderOf(program)};
        setup.gettext = &gettext;
        return std::make_unique<TDataModuleHelp>(setup);
    }
    static QStringList captions(QMenu& menu)
    {
        QStringList list;
        for (QAction* action : menu.actions())
            list << action->text();
        return list;
    }
};

TEST_F(LanguageMenuFixture, EnglishAloneHidesTheSubmenu)
{
    gettext.UseLanguage(QStringLiteral("en"));
    auto help = makeHelp();
    help->FillLangMenu();
    // The English item is still in the menu; what hides the submenu is its menuAction, the entry
    // that the Help menu shows for it.
    EXPECT_EQ(help->miLang()->actions().size(), 1);
    EXPECT_FALSE(help->miLang()->menuAction()->isVisible());
}

TEST_F(LanguageMenuFixture, OneCatalogueGivesItsItemAndOneLanguageChange)
{
    app_test::WriteCatalogue(locale, QStringLiteral("de"));
    gettext.UseLanguage(QStringLiteral("en_US"));
    auto help = makeHelp();
    help->FillLangMenu();
    QMenu& languages = *help->miLang();
    ASSERT_TRUE(languages.menuAction()->isVisible());
    // English is listed although only a German catalogue was written.
    ASSERT_EQ(captions(languages), (QStringList{QStringLiteral("English / en"), QStringLiteral("German / de")}));
    EXPECT_TRUE(languages.actions()[0]->isChecked());  // en_US checks "en"
    EXPECT_TRUE(languages.actions()[0]->font().bold());
    EXPECT_FALSE(languages.actions()[1]->isChecked());

    // Open Help, then Language, then click German, as a user would.
    QMenu& menu = *help->pmHelp();
    // popup returns at once, where exec would block until the menu closed and leave no chance to
    // click.
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // actionGeometry is in the menu's own coordinates, as mouseClick expects, so the click hits
    // the item whatever the font or style.
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(languages.menuAction()).center());
    QElapsedTimer clock;
    clock.start();
    // A submenu may open after a delay, so it gets up to 5 seconds.
    while (!languages.isVisible() && clock.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_TRUE(languages.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&languages));
    // Both pictures are taken before the next click, which closes the menus.
    app_test::SaveScreenshot(menu, QStringLiteral("help_menu"));
    app_test::SaveScreenshot(languages, QStringLiteral("help_menu_languages"));
    QTest::mouseClick(&languages, Qt::LeftButton, Qt::NoModifier,
                      languages.actionGeometry(languages.actions()[1]).center());
    QTest::qWait(50);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(gettext.GetCurrentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(help->miAbout()->text(), QStringLiteral("Info"));  // retranslated
    // The items are fetched again instead of through earlier pointers, so the check holds even if
    // the submenu was rebuilt.
    ASSERT_EQ(help->miLang()->actions().size(), 2);
    EXPECT_TRUE(help->miLang()->actions()[1]->isChecked());
    EXPECT_TRUE(help->miLang()->actions()[1]->font().bold());

    // The language that is already current changes nothing.
    help->SetLanguage(QStringLiteral("DE"));
    // "DE" differs from the current "de" only in case, so it is no change and the count stays at
    // 1.
    EXPECT_EQ(published, 1);
    help->SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(published, 2);
    EXPECT_EQ(help->miAbout()->text(), QStringLiteral("About"));
}

TEST(HelpMenu, AboutRunsTheRegisteredAboutBox)
{
    int runs = 0;
    // The form is made and owned outside the test body, so it counts through a reference to the
    // test's variable.
    struct CountingAboutForm final : app::TBaseAboutForm {
        explicit CountingAboutForm(int& runs) : runs(runs) {}
        void Execute(std::function<void()> onContact) override
        {
            EXPECT_FALSE(onContact);  // the help menu passes no contact handler
            ++runs;
        }
        int& runs;
    };
    // The factory is program-wide and the replacement captures the local runs, so the old one has
    // to be put back before the test ends. The checks between are EXPECTs, which do not return
    // when they fail.
    const app::TAboutFormClass saved = app::AboutFormClass();
    app::AboutFormClass() = [&runs] { return std::make_unique<CountingAboutForm>(runs); };
    testing_support::TempDir program;
    TDataModuleHelp help({folderOf(program)});
    EXPECT_EQ(TDataModuleHelp::DataModuleHelp(), &help);
    help.miAbout()->trigger();
    EXPECT_EQ(runs, 1);
    app::AboutFormClass() = saved;
}

}  // namespace
