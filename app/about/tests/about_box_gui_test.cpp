// The about box as it opens from the Help menu.

#include "app/about/uni_about_dialog.h"
#include "app/dialogs/close_button.h"
#include "app/tests/gui_test_support.h"
#include "app/widgets/window_helpers.h"

#include <QApplication>
#include <QBitmap>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::TRegInfo;
using app::TUniAboutDlg;
using app::TWebLinks;

TRegInfo sampleInfo()
{
    TRegInfo info;
    info.FCaption = QStringLiteral("Pellory Tarvel");
    info.FVersion = QStringLiteral("0.1.0.0");
    info.FWebSite = QStringLiteral("www.example.org");
    return info;
}

// The page opened and the address shown differ, so a test can tell whether a click passes on the
// target or the label's text.
TWebLinks sampleLinks()
{
    TWebLinks links;
    links.webSite = QStringLiteral("https://www.example.org/TarvelConverter");
    links.webSiteShown = QStringLiteral("www.example.org");
    links.contact = QStringLiteral("https://www.example.org/contact");
    return links;
}

TEST(AboutBox, WingShiftRoundsHalvesToEven)
{
    // 205 x 0.7 = 143.5 goes up to the even 144, while 215 x 0.7 = 150.5 goes down to the even
    // 150; rounding halves up would give 151.
    const struct {
        double wingWidth, scale;
        int shift;
    } cases[] = {{200, 1.0, 140}, {200, 1.5, 210}, {205, 1.0, 144}, {215, 1.0, 150}, {0, 1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TUniAboutDlg::WingShift(c.wingWidth, c.scale), c.shift) << c.wingWidth << " at " << c.scale;
}

TEST(AboutBox, VersionInFourNumbers)
{
    const struct {
        const char* version;
        const char* shown;
    } cases[] = {{"", "-"}, {"1.2.3", "1.2.3.0"}, {"1.2.3.4", "1.2.3.4"}, {"7", "7.0.0.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(TRegInfo::VersionText(QString::fromLatin1(c.version)), QString::fromLatin1(c.shown)) << c.version;
}

TEST(AboutBox, WingsWidenTheWindowAndEverythingMovesWithThePicture)
{
    TUniAboutDlg dialog(sampleInfo(), sampleLinks());
    // The pixel numbers below hold at 96 dpi alone: the wing scales with logicalDpiX() / 96, so at
    // 144 dpi the shift would be 200 x 1.5 x 0.7 = 210.
    if (dialog.logicalDpiX() != 96)
        GTEST_SKIP() << "the screen is not at 96 dpi";
    // The picture is 357 x 387 at 1.5; the 200-pixel wing adds 140 a side.
    EXPECT_EQ(dialog.shiftX(), 140);
    // The width is 357 x 1.5 = 535.5, taken as 536, plus a shift on each side; the height 580.5 is
    // expected as 581, not as the even 580.
    EXPECT_EQ(dialog.size(), QSize(536 + 280, 581));
    EXPECT_EQ(dialog.closeButton()->geometry(), QRect(482 + 140, 18, 36, 36));
    QPushButton* contact = dialog.button(QStringLiteral("Rectangle 2.4"));
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->geometry(), QRect(75 + 140, 438, 225, 60));
    // Title, "Version:", the version, "Web site:", the address.
    ASSERT_EQ(dialog.texts().size(), 5);
    // The first text starts at 50 x 1.5 = 75 plus the shift, and 120 x 1.5 = 180 down; the 12
    // below is the gap of 8 x 1.5 between labels on a line.
    EXPECT_EQ(dialog.texts()[0]->pos(), QPoint(75 + 140, 180));
    EXPECT_EQ(dialog.texts()[1]->x(), 75 + 140);
    EXPECT_EQ(dialog.texts()[2]->x(), dialog.texts()[1]->x() + dialog.texts()[1]->width() + 12);
    EXPECT_EQ(dialog.texts()[2]->text(), QStringLiteral("0.1.0.0"));
    EXPECT_GT(dialog.texts()[1]->y(), dialog.texts()[0]->y());
    EXPECT_GT(dialog.texts()[3]->y(), dialog.texts()[1]->y());
}

TEST(AboutBox, WithoutACompositorTheWindowIsShapedAndBorderless)
{
    TUniAboutDlg dialog(sampleInfo(), sampleLinks());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    if (TUniAboutDlg::compositorActive())
        GTEST_SKIP() << "a compositor runs here";
    const QRegion shape = dialog.mask();
    ASSERT_FALSE(shape.isEmpty());
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));                                    // beyond the wings' tips
    EXPECT_TRUE(shape.contains(QPoint(dialog.width() / 2, dialog.height() / 2)));  // the card
    app_test::SaveScreenshot(dialog, QStringLiteral("about_box"));
}

TEST(AboutBox, LinksOpenOnlyWhenSetAndWhereTheyPoint)
{
    TUniAboutDlg dialog(sampleInfo(), sampleLinks());
    QStringList opened;
    // Set before the clicks, since openLink otherwise hands the address to foundation::OpenURL,
    // outside the test.
    dialog.SetLinkOpener([&](const QString& url) { opened << url; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.button(QStringLiteral("Rectangle 2.4")), Qt::LeftButton);
    QLabel* site = dialog.findChild<QLabel*>(QStringLiteral("lbWebSite"));
    ASSERT_NE(site, nullptr);
    // The label is no button: the release reaches the dialog's eventFilter, which reads the
    // address from the label's "link" property.
    QTest::mouseClick(site, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://www.example.org/contact"),
                                   QStringLiteral("https://www.example.org/TarvelConverter")}));

    // With no pages configured neither the button nor the address shows.
    TUniAboutDlg bare(sampleInfo(), TWebLinks{});
    // sampleInfo still carries a shown address, but placeTexts also needs a target, so the title,
    // "Version:" and the number are the three texts left.
    EXPECT_EQ(bare.button(QStringLiteral("Rectangle 2.4")), nullptr);
    EXPECT_EQ(bare.findChild<QLabel*>(QStringLiteral("lbWebSite")), nullptr);
    EXPECT_EQ(bare.texts().size(), 3);
    bare.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bare));
    app_test::SaveScreenshot(bare, QStringLiteral("about_box_no_links"));
}

TEST(AboutBox, EscapeAndTheCrossCloseWithoutTheContactHandler)
{
    // AboutFormClass() is a slot shared by the whole process; its former value is kept to be put
    // back at the end, for the tests that follow.
    const app::TAboutFormClass saved = app::AboutFormClass();
    app::RegisterUniAboutDialog();
    for (const bool byCross : {false, true}) {
        SCOPED_TRACE(byCross ? "cross" : "Escape");
        bool contacted = false;
        bool shown = false;
        // Handed over before Execute, which blocks in its own event loop until the box closes.
        app_test::WhenModal([&] {
            auto* dialog = qobject_cast<TUniAboutDlg*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this lambda, so the check of shown after Execute is what
            // tells that the box really came up.
            ASSERT_NE(dialog, nullptr);
            shown = true;
            if (byCross)
                QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        const int result = TUniAboutDlg::Execute([&] { contacted = true; });
        EXPECT_TRUE(shown);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(contacted);
    }
    // The registered class is what the help menu and the "about" key run.
    bool shown = false;
    app_test::WhenModal([&] {
        shown = true;
        QApplication::activeModalWidget()->close();
    });
    ASSERT_TRUE(app::AboutFormClass());
    // The temporary form lives until the end of this statement, so through the whole modal run;
    // nullptr becomes an empty handler.
    app::AboutFormClass()()->Execute(nullptr);
    EXPECT_TRUE(shown);
    app::AboutFormClass() = saved;
}

TEST(CloseButton, ColoursOfItsStates)
{
    using State = app::TCloseButton::TState;
    const struct {
        State state;
        QColor fill, cross;
    } cases[] = {
        {State::Normal, QColor(), QColor(0, 128, 255)},
        {State::Hot, QColor(255, 152, 0, 127), Qt::white},
        {State::Pressed, QColor(245, 124, 0, 127), Qt::white},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::TCloseButton::fillColour(c.state), c.fill);
        EXPECT_EQ(app::TCloseButton::crossColour(c.state), c.cross);
    }
    app::TCloseButton button;
    button.resize(36, 36);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // The pointer leaves, comes back, presses and lets go.
    QEvent leave(QEvent::Leave);
    // The real pointer may happen to be over the new window, so a leave first brings a known
    // state.
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.state(), State::Normal);
    QEnterEvent enter(QPointF(18, 18), QPointF(18, 18), QPointF(18, 18));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.state(), State::Hot);
    app_test::SaveScreenshot(button, QStringLiteral("close_button_hot"));
    // The button is round: its fill stays inside the circle it stands on,
    // the corners keep what lies under them.
    const QImage hot = button.grab().toImage();
    const qreal ratio = hot.devicePixelRatio();
    // Grabbed images count device pixels, hence the ratio. From the centre (18, 18), the point (1,
    // 1) is about 24 away, beyond the radius of 18, while (18, 4) is 14 away and inside.
    const QColor corner = hot.pixelColor(QPoint(1, 1) * ratio);
    const QColor inside = hot.pixelColor(QPoint(18, 4) * ratio);
    EXPECT_NE(corner, inside) << "the fill reaches the corner";
    // The hot fill is (255, 152, 0), so even blended half with a grey ground its red stays above
    // its blue.
    EXPECT_GT(inside.red(), inside.blue()) << "no orange inside the circle";
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), State::Pressed);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // A release over the button goes back to Hot, not Normal, as the pointer is still on it.
    EXPECT_EQ(button.state(), State::Hot);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.state(), State::Normal);
}

}  // namespace
