// The picture dialog base: buttons over named elements, scale, drag area.

#include "app/app_error.h"
#include "app/dialogs/svg_message_dialog.h"
#include "app/tests/gui_test_support.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The smallest concrete dialog: it takes the picture's name as an argument, counts the layout
// passes and makes AddButton callable from the tests.
class PictureDialog : public app::TCustomSVGMessageDialog {
public:
    // m_resource must be set before FormCreate runs, since FormCreate asks GetResourceName for it.
    explicit PictureDialog(QString resource) : m_resource(std::move(resource)) { FormCreate(); }
    using TCustomSVGMessageDialog::AddButton;
    int layouts = 0;

protected:
    QString GetResourceName() const override { return m_resource; }
    void LayoutControls() override { ++layouts; }

private:
    QString m_resource;
};

TEST(SvgMessageDialog, ButtonFontHeightFollowsTheScale)
{
    const struct {
        int fontSize;
        double scale;
        int pixels;
    } cases[] = {{12, 1.5, 18}, {12, 2.25, 27}, {11, 1.5, 16}, {0, 1.5, 0}};
    for (const auto& c : cases) {
        app::TButtonSettings settings;
        settings.FontSize = c.fontSize;
        EXPECT_TRUE(app::ButtonStyleSheet(settings, c.scale).contains(QStringLiteral("font-size: %1px").arg(c.pixels)))
            << c.fontSize << " at " << c.scale;
    }
}

TEST(SvgMessageDialog, ElementsCarryButtonsAndUnknownIdsNone)
{
    PictureDialog dialog(QStringLiteral("KavABOUT"));
    // The sizes and positions below are in pixels at scale 1.5, so they hold at 96 dpi only.
    if (dialog.logicalDpiX() != 96)
        GTEST_SKIP() << "the screen is not at 96 dpi";
    EXPECT_DOUBLE_EQ(dialog.GetScale(), 1.5);
    EXPECT_EQ(dialog.size(), QSize(536, 581));
    // The controls are placed during construction, before the window is ever shown.
    EXPECT_GT(dialog.layouts, 0);
    EXPECT_EQ(dialog.GetElementRect(QStringLiteral("cross")), QRect(482, 18, 36, 36));
    EXPECT_TRUE(dialog.GetElementRect(QStringLiteral("no such element")).isEmpty());

    app::TButtonSettings settings;
    settings.Caption = QStringLiteral("Press");
    settings.FontSize = 12;
    int clicks = 0;
    settings.OnClick = [&] { ++clicks; };
    // Counting the children shows that an unknown id leaves no stray button behind, besides
    // returning null.
    const int children = static_cast<int>(dialog.children().size());
    EXPECT_EQ(dialog.AddButton(QStringLiteral("no such element"), settings), nullptr);
    EXPECT_EQ(static_cast<int>(dialog.children().size()), children);
    QPushButton* button = dialog.AddButton(QStringLiteral("Rectangle 2.4"), settings);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(dialog.AddButton(QStringLiteral("Rectangle 2.4"), settings), button);  // made once
    EXPECT_EQ(button->geometry(), QRect(75, 438, 225, 60));
    dialog.show();
    // The click is sent only after the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The picture's title band is where the window is dragged from.
    EXPECT_EQ(dialog.captionRect(), dialog.GetElementRect(QStringLiteral("title_bar_background")));
    EXPECT_FALSE(dialog.captionRect().isEmpty());
}

TEST(SvgMessageDialog, AMissingPictureIsAnError)
{
    // FormCreate throws inside the constructor, so no dialog object comes into being.
    EXPECT_THROW(PictureDialog(QStringLiteral("NoSuchPicture")), app::Error);
}

}  // namespace
