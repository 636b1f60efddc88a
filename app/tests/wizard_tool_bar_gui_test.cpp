// The wizard's tool bar with the program's help module: the step path
// follows the pages, the tool buttons run the about box, page views reach
// the statistics client only while it is on, and the key help window keeps
// its place in the desktop settings.

#include "app/about/uni_about_dialog.h"
#include "app/dialogs/form_placement.h"
#include "app/help/data_module_help.h"
#include "app/keyhelp/cmd_help_dialog.h"
#include "app/pathlabel/kav_tool_button.h"
#include "app/statistics/analytics_client.h"
#include "app/statistics/tests/local_receiver.h"
#include "app/tests/gui_test_support.h"
#include "app/wizard/main_wizard_form.h"
#include "engine/options/tarvel_properties.h"
#include "foundation/bus/message_bus.h"
#include "options/cmdline/converter_command_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>

using options::TConverterCommandKeys;

using namespace app;
using app_test::SaveScreenshot;

namespace {

struct ToolBarWindow {
    explicit ToolBarWindow(const testing_support::TempDir& dir)
        : help(TDataModuleHelp::TSetup{QString::fromStdString((dir / "prog").string())}),
          data(app_test::createProjectData(dir)), form(*data, help, {})
    {
        form.OnEndProcess = [] {};
        // The window executes once the event loop runs.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QString stepName() const { return form.CurrentFrame() ? form.CurrentFrame()->FrameClass() : QString(); }
    // The next step, as Next goes there once its page allows it: these tests
    // follow the steps, not the pages' own checks.
    void next() { form.GoToPage(form.NextPage()); }

    TDataModuleHelp help;
    std::unique_ptr<TProjectData> data;
    TVoTarvelWizardForm form;
};

TEST(WizardToolBar, PathFollowsThePagesAndAboutOpensTheAboutBox)
{
    testing_support::TempDir dir;
    ToolBarWindow window(dir);
    TKavPathLabel* path = window.form.PathLabel();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->SliceCount(), 4);
    const QStringList captions{"Add files", "Customize", "Process", "Get files"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(path->GetSlice(i)->Caption, captions.at(i));
    EXPECT_EQ(path->parentWidget(), window.form.PathLabelHost());

    // Each Next moves the blue step on; the last step stays selected.
    const int expected[] = {0, 1, 2};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(window.stepName().toStdString());
        EXPECT_EQ(path->selected(), expected[step]);
        SaveScreenshot(window.form, QStringLiteral("wizard-tool-bar-step-%1").arg(step + 1));
        window.next();
    }

    // The three buttons are the tool bar's own; with English alone About
    // opens the about box at once.
    for (QPushButton* button : {window.form.AboutButton(), window.form.VideoButton(), window.form.ContactButton()})
        EXPECT_NE(qobject_cast<TKavToolButton*>(button), nullptr) << button->objectName().toStdString();
    EXPECT_EQ(window.form.AboutButton()->menu(), nullptr);
    const TAboutFormClass saved = AboutFormClass();
    RegisterUniAboutDialog();
    bool shown = false;
    app_test::WhenModal([&shown] {
        QWidget* about = QApplication::activeModalWidget();
        shown = qobject_cast<TUniAboutDlg*>(about) != nullptr;
        SaveScreenshot(*about, QStringLiteral("wizard-about-box"));
        QTest::keyClick(about, Qt::Key_Escape);
    });
    QTest::mouseClick(window.form.AboutButton(), Qt::LeftButton);
    EXPECT_TRUE(shown);
    AboutFormClass() = saved;
}

// The wizard with a help document and one more language beside the
// program: the help module's menu is opened from the tool bar.
struct HelpWindow {
    explicit HelpWindow(const testing_support::TempDir& dir)
        : program(QString::fromStdString((dir / "prog").string())), gettext(makeGettext(program)),
          help(setup(program, gettext, opened)), data(app_test::createProjectData(dir)), form(*data, help, {})
    {
        form.OnEndProcess = [] {};
        data->messageBus().Subscribe(
            QStringLiteral("language.change"),
            foundation::TMessageBusClientEvent(
                this, [this](foundation::IMessageBusEx*, const QString&, const QVariant& data) {
                    EXPECT_TRUE(data.isNull());
                    ++languageChanges;
                }));
        QApplication::processEvents();
        QApplication::processEvents();
    }
    ~HelpWindow() { data->messageBus().Unsubscribe(static_cast<const void*>(this)); }

    static std::unique_ptr<foundation::TGnuGettextInstance> makeGettext(const QString& program)
    {
        QDir().mkpath(program);
        QFile pdf(program + QStringLiteral("/TarvelConverter.pdf"));
        EXPECT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
        app_test::WriteCatalogue(program + QStringLiteral("/locale"), QStringLiteral("de"));
        auto gettext = std::make_unique<foundation::TGnuGettextInstance>(program + QStringLiteral("/locale"));
        gettext->UseLanguage(QStringLiteral("en"));
        return gettext;
    }
    static TDataModuleHelp::TSetup setup(const QString& program,
                                         std::unique_ptr<foundation::TGnuGettextInstance>& gettext, QStringList& opened)
    {
        TDataModuleHelp::TSetup setup{program};
        setup.gettext = gettext.get();
        setup.links.contact = QStringLiteral("https://www.example.org/contact");
        setup.links.webSite = QStringLiteral("https://www.example.org/TarvelConverter");
        // The desktop is not asked: the test only notes what it would open.
        setup.openDocument = [&opened](const QString& file) { opened << file; };
        return setup;
    }

    // Right-click on the step path, as the user opens the menu (through the
    // window, which makes the context-menu event of the click).
    QMenu& openHelpMenu()
    {
        QMenu* menu = form.HelpMenu();
        EXPECT_NE(menu, nullptr);
        const QPoint at = form.PathLabel()->mapTo(&form, QPoint(30, 20));
        QTest::mouseClick(form.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        return *menu;
    }
    static void click(QMenu& menu, QAction* item)
    {
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(item).center());
    }

    QString program;
    QStringList opened;
    std::unique_ptr<foundation::TGnuGettextInstance> gettext;
    TDataModuleHelp help;
    std::unique_ptr<TProjectData> data;
    TVoTarvelWizardForm form;
    int languageChanges = 0;
};

TEST(WizardHelpMenu, OpensFromTheToolBarWithItsItemsDocumentLanguagesAndAbout)
{
    testing_support::TempDir dir;
    HelpWindow window(dir);
    ASSERT_EQ(window.form.HelpMenu(), window.help.pmHelp());
    QMenu& menu = window.openHelpMenu();
    ASSERT_TRUE(menu.isVisible());

    // Every item in its place; those without a page or a use stay hidden.
    QStringList names;
    QStringList shown;
    for (QAction* item : menu.actions()) {
        names << (item->isSeparator() ? QStringLiteral("-")
                  : item->menu()      ? item->menu()->objectName()
                                      : item->objectName());
        if (item->isVisible() && !item->isSeparator())
            shown << item->text();
    }
    EXPECT_EQ(names, (QStringList{"miHelp", "miLang", "-", "-", "miVideoTutorial", "miWriteUs", "miWebSite",
                                  "miFaceBook", "-", "miCmdParams", "miAbout"}));
    EXPECT_EQ(shown, (QStringList{"Help", "Language", "Contact Us", "Web Site", "About"}));
    for (QAction* item :
         {window.help.miHelp(), window.help.miWriteUs(), window.help.miWebSite(), window.help.miAbout()})
        EXPECT_FALSE(item->icon().isNull()) << item->objectName().toStdString();
    EXPECT_FALSE(window.help.miLang()->icon().isNull()) << "the flag of the current language";
    SaveScreenshot(menu, QStringLiteral("wizard-help-menu"));

    // The help document goes to the desktop, from the menu and by F1.
    HelpWindow::click(menu, window.help.miHelp());
    const QStringList pdf{window.program + QStringLiteral("/TarvelConverter.pdf")};
    EXPECT_EQ(window.opened, pdf);
    EXPECT_FALSE(menu.isVisible());
    window.form.activateWindow();
    (void)QTest::qWaitForWindowActive(&window.form);
    QTest::keyClick(&window.form, Qt::Key_F1);
    EXPECT_EQ(window.opened, pdf + pdf);

    // Language, then German: one "language.change".
    window.openHelpMenu();
    QMenu& languages = *window.help.miLang();
    HelpWindow::click(menu, languages.menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&languages] { return languages.isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&languages));
    ASSERT_EQ(languages.actions().size(), 2);
    EXPECT_EQ(languages.actions()[1]->text(), QStringLiteral("German / de"));
    SaveScreenshot(languages, QStringLiteral("wizard-help-menu-languages"));
    HelpWindow::click(languages, languages.actions()[1]);
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.languageChanges > 0; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(window.languageChanges, 1);
    EXPECT_EQ(window.help.miAbout()->text(), QStringLiteral("Info"));
    // The About button's Languages still lists both after the rebuild.
    auto* aboutLanguages = window.form.AboutMenu()->findChild<QMenu*>(QStringLiteral("miLanguages"));
    ASSERT_NE(aboutLanguages, nullptr);
    EXPECT_EQ(aboutLanguages->actions().size(), 2);

    // About opens the about box.
    const TAboutFormClass saved = AboutFormClass();
    RegisterUniAboutDialog();
    bool aboutShown = false;
    app_test::WhenModal([&aboutShown] {
        QWidget* about = QApplication::activeModalWidget();
        aboutShown = qobject_cast<TUniAboutDlg*>(about) != nullptr;
        SaveScreenshot(*about, QStringLiteral("wizard-help-menu-about-box"));
        QTest::keyClick(about, Qt::Key_Escape);
    });
    window.openHelpMenu();
    HelpWindow::click(menu, window.help.miAbout());
    EXPECT_TRUE(QTest::qWaitFor([&aboutShown] { return aboutShown; }, 5000));
    AboutFormClass() = saved;
    EXPECT_EQ(window.opened, pdf + pdf) << "nothing else went to the desktop";
}

TEST(WizardStatistics, APageEntrySendsAPageViewOnlyWhileTheClientIsOn)
{
    testing_support::TempDir dir;
    ToolBarWindow window(dir);
    app_test::LocalReceiver receiver;
    TAnalytics& client = AnalyticsClient();
    TStatisticsSettings settings;
    settings.Endpoint = receiver.url();
    client.SetSettings(settings);
    ASSERT_FALSE(client.Active());

    window.next();
    EXPECT_FALSE(receiver.waitForConnection(300)) << "a page view while off";

    client.SetActive(true);
    ASSERT_TRUE(client.Active());
    window.next();
    const QString entered = window.stepName();
    ASSERT_TRUE(receiver.waitForConnection(10000));
    app_test::ReceivedRequest request;
    ASSERT_TRUE(receiver.readRequest(request, 10000));
    receiver.answer();
    EXPECT_TRUE(request.body.contains("t=pageview")) << request.body.toStdString();
    EXPECT_TRUE(request.body.contains("dp=" + entered.toUtf8())) << request.body.toStdString();
    client.SetActive(false);
    client.SetSettings({});
    EXPECT_EQ(receiver.connections(), 1);
}

TEST(KeyHelpPlacement, SavedWhenClosedAndRestoredOverTheMainWindow)
{
    testing_support::TempDir dir;
    ToolBarWindow window(dir);
    engine::TTarvelProperties options;
    TConverterCommandKeys keys(&options);
    // Client-area corners: the window system adds its frame around both.
    const QPoint mainCorner = window.form.geometry().topLeft();

    // First 50 pixels inside the main window; then moved and made smaller by
    // the user, and closed.
    QRect first;
    QRect moved;
    app_test::WhenModal([&] {
        QWidget* dialog = QApplication::activeModalWidget();
        first = dialog->geometry();
        const QRect area = dialog->screen()->availableGeometry();
        dialog->setGeometry(QRect(area.topLeft() + QPoint(30, 20), QSize(320, 220)));
        QApplication::processEvents();
        moved = dialog->geometry();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ShowCommandKeysHelp(&keys, QString());
    // Where that place does not fit (the scaled offscreen screen), the
    // window system has the last word on where the kept-on-screen window
    // lands; keeping it on screen is FormPlacement's own test.
    const QRect defaultPlace(mainCorner + QPoint(50, 50), first.size());
    if (AvailableScreenAreas().front().contains(defaultPlace)) {
        EXPECT_EQ(first, defaultPlace);
    }
    QFile desktop(app_test::desktopFile(dir));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    EXPECT_TRUE(desktop.readAll().contains("CmdHelpDialog"));

    QRect second;
    app_test::WhenModal([&] {
        QWidget* dialog = QApplication::activeModalWidget();
        second = dialog->geometry();
        SaveScreenshot(*dialog, QStringLiteral("key-help-over-the-wizard"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ShowCommandKeysHelp(&keys, QString());
    EXPECT_EQ(second, moved);
    EXPECT_NE(moved, first);
}

}  // namespace
