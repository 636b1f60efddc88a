// The main window as a person uses it: its size and layout, the steps of the
// embedded scheme, Next, Back and the step list, and closing, which saves
// the choices for the next start.

#include "app/startup/help_module.h"
#include "app/tests/gui_test_support.h"
#include "app/wizard/main_wizard_form.h"
#include "foundation/language/gettext_instance.h"
#include "foundation/xml/xml_ini_store.h"
#include "testing/file_helpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace app;
using app_test::saveShot;

namespace {

struct Window {
    explicit Window(const testing_support::TempDir& dir, TWebLinks links = {})
        : data(app_test::createProjectData(dir)), form(*data, help, std::move(links))
    {
        form.OnEndProcess = [this] { ++ended; };
        // The window executes once the event loop runs.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QString stepName() const { return form.CurrentFrame() ? form.CurrentFrame()->FrameClass() : QString(); }
    void click(TWizardButton which) { QTest::mouseClick(form.button(which), Qt::LeftButton); }
    void clickStep(int line)
    {
        const QPoint at(60, TxWizardBox::cVSpace + line * TxWizardBox::cHeight + TxWizardBox::cHeight / 2);
        QTest::mouseClick(form.PageBox(), Qt::LeftButton, {}, at);
    }

    TStartupHelpModule help;
    std::unique_ptr<TProjectData> data;
    TVoTarvelWizardForm form;
    int ended = 0;
};

// Runs the event loop until the condition holds, for at most 30 s.
bool waitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 3000 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

QString readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

}  // namespace

TEST(MainWindow, HasTheSizesOfItsDesignAtEveryScale)
{
    testing_support::TempDir dir;
    Window window(dir);
    ASSERT_TRUE(window.form.isVisible());
    const double scale = app_test::scaleFactor();
    // Sizes are logical pixels; the screen's scale multiplies them.
    struct Case {
        const char* what;
        QSize actual;
        QSize expected;
    };
    const Case cases[] = {
        {"client area", window.form.size(), QSize(800, 600)},
        {"fixed after showing", window.form.minimumSize(), QSize(800, 600)},
        {"step panel", QSize(window.form.findChild<QWidget*>("pnLeft")->width(), 0), QSize(249, 0)},
        {"tool bar", QSize(0, window.form.findChild<QWidget*>("pnToolbar")->height()), QSize(0, 61)},
        {"bottom bar", QSize(0, window.form.findChild<QWidget*>("pnBottom")->height()), QSize(0, 40)},
        {"page header", QSize(0, window.form.CurrentFrame()->header()->height()), QSize(0, 61)},
        {"About button", window.form.AboutButton()->size(), QSize(140, 40)},
        {"picture", saveShot(window.form, "main-window-source-ost"), QSize(qRound(800 * scale), qRound(600 * scale))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_EQ(window.form.AboutButton()->pos(), QPoint(2, 6));
    EXPECT_EQ(window.form.maximumSize(), window.form.minimumSize()) << "the border cannot be dragged";
    EXPECT_EQ(window.form.windowTitle(), "Pellory Tarvel");
}

TEST(MainWindow, ListsTheFourStepsOfTheEmbeddedSchemeAndWalksThem)
{
    testing_support::TempDir dir;
    Window window(dir);
    std::vector<QString> captions;
    for (const auto& line : window.form.PageBox()->DrawnLines())
        captions.push_back(line.second);
    EXPECT_EQ(captions, (std::vector<QString>{"Source OST", "Folders", "Destination", "Process..."}));
    EXPECT_EQ(window.stepName(), "SourceOST");
    EXPECT_FALSE(window.form.button(TWizardButton::wbBack)->isEnabled());
    EXPECT_FALSE(window.form.button(TWizardButton::wbNext)->isEnabled()) << "no source yet";
    // A file that holds no folders: the steps can be walked, nothing converts.
    const auto source = dir / "notes.ost";
    testing_support::writeFileBytes(source, "no Outlook data");
    QTest::keyClicks(window.form.CurrentFrame()->findChild<QLineEdit*>("edSource"), testing_support::qpath(source));

    const char* expected[] = {"SourceFolders", "DestinationPST", "ConvertProcess"};
    const char* shots[] = {"main-window-folders", "main-window-destination", "main-window-process"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitUntil([&] { return window.form.button(TWizardButton::wbNext)->isEnabled(); }))
            << "Next stays off on " << window.stepName().toStdString();
        window.click(TWizardButton::wbNext);
        EXPECT_EQ(window.stepName(), expected[i]);
        EXPECT_EQ(window.form.PageBox()->PageIndex(), i + 1);
        saveShot(window.form, shots[i]);
    }
    // The last step: Next is off even though the page could go on, Start is
    // the default button (and off: no folders are chosen yet).
    EXPECT_FALSE(window.form.button(TWizardButton::wbNext)->isEnabled());
    EXPECT_TRUE(window.form.button(TWizardButton::wbStart)->isDefault());
    EXPECT_FALSE(window.form.button(TWizardButton::wbStart)->isEnabled());

    window.click(TWizardButton::wbBack);
    EXPECT_EQ(window.stepName(), "DestinationPST");
    window.clickStep(0);
    EXPECT_EQ(window.stepName(), "SourceOST");
    EXPECT_EQ(window.form.PageBox()->PageIndex(), 0);
    window.clickStep(7);  // below the last step: nothing
    EXPECT_EQ(window.stepName(), "SourceOST");
    EXPECT_EQ(window.ended, 0);
}

TEST(MainWindow, ClosingSavesTheChoicesThatTheNextStartShows)
{
    testing_support::TempDir dir;
    const QString desktop = app_test::desktopFile(dir);
    struct Close {
        const char* how;
        std::function<void(Window&)> close;
    };
    const Close ways[] = {
        {"Cancel", [](Window& w) { w.click(TWizardButton::wbCancel); }},
        {"Escape", [](Window& w) { QTest::keyClick(&w.form, Qt::Key_Escape); }},
        {"title bar", [](Window& w) { w.form.close(); }},
    };
    int choice = 1;
    for (const Close& way : ways) {
        {
            Window window(dir);
            // A choice of the options (the pages of this program keep theirs
            // in the options the same way).
            window.form.Prop()->setProperty("KeepFolderLevel", choice);
            saveShot(window.form, QStringLiteral("main-window-choice-%1").arg(choice));
            EXPECT_FALSE(readFile(desktop).contains("Properties", Qt::CaseInsensitive))
                << "nothing is written before the window closes";
            way.close(window);
            EXPECT_EQ(window.ended, 1) << way.how;
            EXPECT_FALSE(window.form.isVisible());
        }
        const QString text = readFile(desktop);
        EXPECT_TRUE(text.contains("<Properties", Qt::CaseInsensitive)) << way.how << text.toStdString();
        Window next(dir);
        EXPECT_EQ(next.form.Prop()->property("KeepFolderLevel").toInt(), choice) << way.how;
        next.form.OnEndProcess = nullptr;
        // Start the next round from the saved choice.
        QFile::remove(desktop);
        ++choice;
    }
}

TEST(MainWindow, WebButtonsShowOnlyWithTheirPagesSet)
{
    testing_support::TempDir dir;
    // With a web button or two beside About the buttons' captions would
    // leave the step path too short on the 800-pixel window: then the
    // buttons are squares with their pictures only (About 40 x 40 without
    // its drop-down mark, 6 pixels apart).
    struct Case {
        TWebLinks links;
        bool video;
        bool contact;
        bool compact;
        int toolsWidth;
        int contactLeft;
    };
    const Case cases[] = {
        {{}, false, false, false, 2 + 126 + 20 + 8, 0},
        {{"https://example.org/", "", "", "", ""}, true, false, true, 2 + 2 * 46 + 8, 0},
        {{"", "https://example.org/contact", "", "", ""}, false, true, true, 2 + 2 * 46 + 8, 48},
        {{"https://example.org/", "https://example.org/contact", "", "", ""}, true, true, true, 2 + 3 * 46 + 8, 94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolsWidth);
        Window window(dir, c.links);
        window.form.OnEndProcess = nullptr;
        EXPECT_EQ(window.form.VideoButton()->isVisible(), c.video);
        EXPECT_EQ(window.form.ContactButton()->isVisible(), c.contact);
        QWidget* tools = window.form.findChild<QWidget*>("pnToolBtns");
        EXPECT_EQ(tools->width(), c.toolsWidth);
        EXPECT_EQ(window.form.ToolButtonsCompact(), c.compact);
        if (c.contact) {
            EXPECT_EQ(window.form.ContactButton()->x(), c.contactLeft);
        }
        for (QPushButton* button :
             {window.form.AboutButton(), window.form.VideoButton(), window.form.ContactButton()}) {
            SCOPED_TRACE(button->objectName().toStdString());
            if (button->isHidden())
                continue;
            EXPECT_EQ(button->text().isEmpty(), c.compact);
            EXPECT_EQ(button->toolTip().isEmpty(), !c.compact);
            EXPECT_EQ(button->height(), 40);
            EXPECT_EQ(button->width(), c.compact ? 40 : button == window.form.AboutButton() ? 140 : 120);
        }

        // Every step of the path, "Get files" with its picture and arrow
        // included, lies inside the label, and the label ends where the
        // buttons start.
        TKavPathLabel* path = window.form.PathLabel();
        const QRect last = path->sliceRects().last().arrow;
        EXPECT_LE(last.right(), path->width() - 1);
        EXPECT_LE(path->PreferredWidth(path->height()), path->width());
        const QRect pathArea(path->mapTo(&window.form, QPoint(0, 0)), path->size());
        EXPECT_LE(pathArea.right(), tools->mapTo(&window.form, QPoint(0, 0)).x() - 1);
        EXPECT_LE(pathArea.right(), window.form.width() - 1);
        if (c.video && c.contact)
            saveShot(window.form, "main-window-with-web-buttons");
        if (c.video != c.contact)
            saveShot(window.form, "main-window-with-one-web-button");
    }
}

TEST(MainWindow, TheFirstControlOfAPageHasTheFocus)
{
    testing_support::TempDir dir;
    Window window(dir);
    window.form.activateWindow();
    auto* source = window.form.CurrentFrame()->findChild<QLineEdit*>("edSource");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->hasFocus() || QApplication::focusWidget() == source; }, 2000));
}

TEST(MainWindow, ALanguageSwitchIsStoredAndRebuildsTheSteps)
{
    testing_support::TempDir dir;
    Window window(dir);
    window.form.OnEndProcess = nullptr;
    EXPECT_EQ(window.form.Language(), "en");
    foundation::DefaultInstance().UseLanguage("de");
    window.data->messageBus().Publish("language.change");
    EXPECT_EQ(window.form.Language(), "de");
    EXPECT_TRUE(readFile(app_test::desktopFile(dir)).contains("language=\"de\"")) << "stored at once";
    EXPECT_EQ(window.form.PageBox()->Count(), 4);
    EXPECT_EQ(window.stepName(), "SourceOST");
    foundation::DefaultInstance().UseLanguage("en");
}
