// The step path and the tool bar's buttons at the sizes the tool bar uses.

#include "app/app_error.h"
#include "app/pathlabel/kav_path_label.h"
#include "app/pathlabel/kav_tool_button.h"
#include "app/tests/gui_test_support.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::TKavPathLabel;
using app::TKavToolButton;

// Each case gives the dpi, the x of a button, its rectangle and the x of the next one. At 120 dpi
// the step of 126 becomes 157.5 and is cut to 157, so a button at 2 is followed by one at 159.
TEST(ToolButton, PlacesAtTheScreensScale)
{
    const struct {
        int dpi;
        int x;
        QRect geometry;
        int next;
    } cases[] = {
        {96, 2, {2, 6, 120, 40}, 128},  {96, 128, {128, 6, 120, 40}, 254}, {96, 254, {254, 6, 120, 40}, 380},
        {120, 2, {2, 8, 150, 50}, 159}, {144, 2, {2, 9, 180, 60}, 191},    {192, 2, {2, 13, 240, 80}, 254},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi at " + std::to_string(c.x));
        EXPECT_EQ(TKavToolButton::Geometry(c.x, c.dpi), c.geometry);
        EXPECT_EQ(TKavToolButton::NextLeft(c.x, c.dpi), c.next);
    }
}

TEST(ToolButton, ThreeMadeInARowAndTheirColours)
{
    QWidget bar;
    bar.resize(420, 53);
    int x = 2;
    QList<QPushButton*> buttons;
    int clicks = 0;
    for (const char* caption : {"About", "Video guides", "Contact"})
        buttons << TKavToolButton::Make(x, &bar, QString::fromLatin1(caption), QIcon(), [&] { ++clicks; });
    // The rectangles below hold at 96 dpi only; on another screen the rest of the test, the click
    // included, is skipped.
    if (bar.logicalDpiX() != 96)
        GTEST_SKIP() << "the screen is not at 96 dpi";
    const int lefts[] = {2, 128, 254};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buttons[i]->geometry(), QRect(lefts[i], 6, 120, 40));
    EXPECT_EQ(x, 380);
    // The largest and smallest channels of the pressed blue, 255 and 41, average 148; here 255 and
    // 189 average 222, which is 1.5 times as much.
    EXPECT_EQ(TKavToolButton::HotColour(), QColor(189, 207, 255));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    // The three buttons share the counter, so 1 also shows that no other handler ran.
    EXPECT_EQ(clicks, 1);
    app_test::SaveScreenshot(bar, QStringLiteral("tool_buttons"));
}

// Pixels of the selected blue in each step's stretch of the label.
QList<int> bluePixelsPerStep(TKavPathLabel& label)
{
    const QImage image = label.grab().toImage();
    const qreal ratio = image.devicePixelRatio();  // device pixels per layout pixel
    QList<int> counts;
    for (const TKavPathLabel::TSliceRects& r : label.sliceRects()) {
        int blue = 0;
        // The last device column, inclusive: right() is the last column itself, so 1 is added
        // before scaling and taken off after. At ratio 2 a right of 99 gives 200 - 1 = 199.
        const int last = qRound((r.arrow.right() + 1) * ratio) - 1;
        for (int x = qRound(r.caption.left() * ratio); x <= last; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Bounds around the selected colour (41, 98, 255), wide enough for some blending
                // at the edges, that leave out the grey (210, 210, 210) because its red is too
                // high.
                if (c.blue() > 200 && c.red() < 150 && c.green() < 170)
                    ++blue;
            }
        }
        counts << blue;
    }
    return counts;
}

TEST(PathLabel, OnlyTheSelectedStepIsBlue)
{
    TKavPathLabel label;
    label.resize(720, 53);
    const struct {
        const char* res;
        const char* caption;
    } steps[] = {
        {"ADDFILE", "Add files"}, {"CUSTOMIZE", "Customize"}, {"PROCESS", "Process"}, {"GETFILES", "Get files"}};
    for (const auto& s : steps)
        label.AddSlice(QString::fromLatin1(s.res), QString::fromLatin1(s.caption));
    ASSERT_EQ(label.SliceCount(), 4);
    EXPECT_EQ(label.selected(), 0);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

    // The steps follow each other: caption, 4, icon, 4, arrow, 16.
    const QList<TKavPathLabel::TSliceRects> rects = label.sliceRects();
    EXPECT_EQ(rects[0].caption.left(), 24);
    for (const auto& r : rects) {
        EXPECT_EQ(r.icon.top(), 8);
        EXPECT_EQ(r.icon.height(), 53 - 16);
        EXPECT_EQ(r.arrow.left(), r.icon.left() + r.icon.width() + 4);
    }
    // Together with the first caption at 24, checked above, this ties down the start of each later
    // step.
    for (int i = 1; i < rects.size(); ++i)
        EXPECT_EQ(rects[i].caption.left(), rects[i - 1].arrow.left() + rects[i - 1].arrow.width() + 16);

    // 4 is one past the last step and -1 lies before the first: both are accepted and leave the
    // row without blue.
    const struct {
        int selected;
        int blueStep;  // -1: none
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, -1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        label.setSelected(c.selected);
        const QList<int> blue = bluePixelsPerStep(label);
        for (int i = 0; i < blue.size(); ++i) {
            // The selected step needs more than 50 blue pixels, while the others may not have a
            // single one, so a part painted in the wrong state shows up.
            if (i == c.blueStep)
                EXPECT_GT(blue[i], 50) << "step " << i;
            else
                EXPECT_EQ(blue[i], 0) << "step " << i;
        }
        app_test::SaveScreenshot(label, QStringLiteral("path_label_selected_%1").arg(c.selected));
    }
}

TEST(PathLabel, AMissingPictureIsAnError)
{
    TKavPathLabel label;
    EXPECT_THROW(label.AddSlice(QStringLiteral("NOSUCHSTEP"), QStringLiteral("x")), app::Error);
    // The step that failed must not stay in the list half made.
    EXPECT_EQ(label.SliceCount(), 0);
    EXPECT_EQ(label.GetSlice(0), nullptr);
}

}  // namespace
