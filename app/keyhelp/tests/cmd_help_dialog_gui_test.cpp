// The key help window as a user meets it after a failed command line.

#include "app/keyhelp/cmd_help_dialog.h"
#include "app/tests/gui_test_support.h"
#include "engine/options/tarvel_properties.h"
#include "options/cmdline/converter_command_keys.h"
#include "options/cmdline/converter_keys_help.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using options::CommandLineErrorPage;
using options::TConverterCommandKeys;

namespace {

using app::TCmdHelpDialog;

struct KeyHelpFixture : ::testing::Test {
    // keys takes the address of options, so options has to be declared first; it is then also
    // destroyed last.
    engine::TTarvelProperties options;
    TConverterCommandKeys keys{&options};
};

TEST(KeyHelpGlyphs, PixelsOfTheExpandAndCollapsePictures)
{
    const QColor grey(128, 128, 128);
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // The points sit on both sides of each edge: 3 and 13 lie on the outline and 14 just outside,
    // 5 and 11 end the strokes and 12 lies just beyond. (8, 5) and (8, 11) tell the pictures
    // apart, being black in plus and white in minus.
    const struct {
        int x, y;
        QColor plus, minus;
    } cases[] = {
        {3, 3, grey, grey},   {13, 13, grey, grey},   {3, 13, grey, grey},   {14, 14, white, white},
        {2, 8, white, white}, {5, 8, black, grey},    {11, 8, black, grey},  {12, 8, white, white},
        {8, 5, black, white}, {8, 11, black, white},  {8, 12, white, white}, {8, 8, black, grey},
        {0, 0, white, white}, {15, 15, white, white},
    };
    const QImage plus = TCmdHelpDialog::MakeGlyph(true);
    const QImage minus = TCmdHelpDialog::MakeGlyph(false);
    EXPECT_EQ(plus.size(), QSize(16, 16));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(plus.pixelColor(c.x, c.y), c.plus);
        EXPECT_EQ(minus.pixelColor(c.x, c.y), c.minus);
    }
}

TEST_F(KeyHelpFixture, GlyphsComeFromMemoryAndNothingElseLoads)
{
    const QDir temp = QDir::temp();
    // A glyph written out as a temporary bitmap would add a name to this list.
    const QStringList before = temp.entryList({QStringLiteral("*.bmp")});
    TCmdHelpDialog dialog;
    dialog.SetPage(keys, QString());
    // toHtml writes the parsed document back with its picture names, so a .gif reference that
    // SetPage missed would show here.
    const QString html = dialog.View()->document()->toHtml();
    EXPECT_FALSE(html.contains(QLatin1String(".gif")));
    EXPECT_EQ(temp.entryList({QStringLiteral("*.bmp")}), before);
    app::TKeyHelpView& view = *dialog.View();
    // Besides the two glyph names there are the page's former picture name, a local file as URL
    // and as plain path, and web addresses. Asking the view directly tests the refusal whatever
    // the page contains.
    const struct {
        const char* name;
        bool loads;
    } resources[] = {
        {"tarvel-glyph:plus", true},
        {"tarvel-glyph:minus", true},
        {"plus.gif", false},
        {"file:///etc/hostname", false},
        {"/etc/hostname", false},
        {"http://127.0.0.1:9/pixel.png", false},
        {"https://example.org/pixel.png", false},
    };
    for (const auto& r : resources) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(view.loadResource(QTextDocument::ImageResource, QUrl(QString::fromUtf8(r.name))).isValid(), r.loads);
        // The type is decided before the name: even a glyph name gives nothing when asked for as a
        // style sheet.
        EXPECT_FALSE(view.loadResource(QTextDocument::StyleSheetResource, QUrl(QString::fromUtf8(r.name))).isValid());
    }
}

TEST_F(KeyHelpFixture, ErrorPageShowsTheCommandLineAsTextAndNoScript)
{
    TCmdHelpDialog dialog;
    // Holds a script element, quotes, an ampersand and an image tag. Only if the error page
    // encodes them does the line come back character for character; a raw script element would be
    // removed by SetPage and the search for the whole line would fail.
    const QString commandLine = QStringLiteral("-fo <script>alert(1)</script> \"a&b\" <img src=file:///etc/hostname>");
    dialog.SetPage(keys, CommandLineErrorPage(QStringLiteral("No source or destination"), commandLine));
    const QString text = dialog.View()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("No source or destination")));
    EXPECT_TRUE(text.contains(commandLine)) << text.toStdString();
    // This looks for the key page's own script, as opposed to the encoded one in the command line,
    // which has to stay readable.
    EXPECT_FALSE(text.contains(QLatin1String("function Toggle")));
    // toHtml writes a visible "<" as an entity, so this text could only come from a real script
    // element.
    EXPECT_FALSE(dialog.View()->document()->toHtml().contains(QLatin1String("<script")));
    dialog.resize(640, 420);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    app_test::SaveScreenshot(dialog, QStringLiteral("key_help_error_page"));
}

TEST_F(KeyHelpFixture, OnlyAClickedWebLinkOpens)
{
    TCmdHelpDialog dialog;
    QList<QUrl> opened;
    // Recording the addresses in place of foundation::OpenURL keeps the test from starting a
    // browser.
    dialog.SetLinkOpener([&](const QUrl& url) { opened << url; });
    dialog.SetPage(keys, QStringLiteral("<p><a href=\"https://example.org/help\">web help</a></p>"
                                        "<p><a href=\"file:///etc/hostname\">local file</a></p>"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(opened.isEmpty());  // nothing opens by itself
    auto clickOn = [&](const QString& text) {
        QTextDocument* document = dialog.View()->document();
        const QTextCursor found = document->find(text);
        ASSERT_FALSE(found.isNull());
        QTextCursor middle(document);
        // Two characters into the text puts the click inside the link rather than on its edge.
        middle.setPosition(found.selectionStart() + 2);
        // cursorRect is in viewport coordinates, so the click goes to the viewport and not to the
        // view itself. The window has to be shown by then for the text to be laid out.
        const QPoint point = dialog.View()->cursorRect(middle).center();
        QTest::mouseClick(dialog.View()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    };
    // The local link comes first, so the single address recorded afterwards can only be from the
    // web link.
    clickOn(QStringLiteral("local file"));
    EXPECT_TRUE(opened.isEmpty());
    clickOn(QStringLiteral("web help"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://example.org/help")));
}

TEST_F(KeyHelpFixture, EscapeAndEnterCloseTheWindow)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(static_cast<int>(key));
        bool shown = false;
        // Has to be set up before ShowCommandKeysHelp, which blocks in exec; the callback runs
        // while the window is open.
        app_test::WhenModal([&] {
            auto* dialog = qobject_cast<TCmdHelpDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = true;
            if (key == Qt::Key_Escape)
                app_test::SaveScreenshot(*dialog, QStringLiteral("key_help_keys_only"));
            // Escape rejects a QDialog, and Return presses the default button, which is Close. If
            // a key did neither, the call below would not return.
            QTest::keyClick(dialog, key);
        });
        app::ShowCommandKeysHelp(&keys, QString());  // returns once closed
        EXPECT_TRUE(shown);
    }
}

TEST(KeyHelpWindow, NoKeyTableShowsNothing)
{
    // A window here would be modal and never return.
    app::ShowCommandKeysHelp(nullptr, QStringLiteral("page"));
    // Other top-level windows may exist, so they are told apart by type.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TCmdHelpDialog*>(window), nullptr);
}

TEST_F(KeyHelpFixture, CloseButtonStaysCentredAndClearOfTheHiddenCopyButton)
{
    TCmdHelpDialog dialog;
    dialog.SetPage(keys, QString());
    dialog.resize(560, 374);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* ok = dialog.OkButton();
    const int panelWidth = ok->parentWidget()->width();
    // The rule of layoutPanel with the button widths 75 and 105 put in. It starts from the panel's
    // real width, as the desktop may not grant the size asked for.
    EXPECT_EQ(ok->x(), std::min(panelWidth / 2 - 75 / 2, panelWidth - 105 - 2 - 2 - 75));
    EXPECT_EQ(ok->size(), QSize(75, 25));
    // The hidden copy button limits the position above but adds nothing to the minimum width.
    EXPECT_EQ(dialog.minimumWidth(), 75 + 2);  // the visible panel controls
}

}  // namespace
