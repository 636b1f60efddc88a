/*
 * Makes buttons of one size in a row and colours them by a style sheet. Make places a button at x
 * and moves x on, so calls that share the same x lay the buttons side by side. Sizes are given for
 * 96 dpi and scaled to the parent's dpi; the hover colour is worked out from the pressed one.
 */
#include "app/pathlabel/kav_tool_button.h"

#include "app/widgets/guarded_handler.h"
#include "foundation/format/colour.h"

namespace app {

namespace {

int scaled(int value, int dpi)
{
    return value * dpi / 96;
}

// Red sits in the lowest byte, then green, then blue, the order in which HotColour packs them.
QColor fromColourValue(foundation::TColor value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

QColor TKavToolButton::HotColour()
{
    const QColor down = DownColour();
    const foundation::TColor value = static_cast<foundation::TColor>(down.red()) |
                                     (static_cast<foundation::TColor>(down.green()) << 8) |
                                     (static_cast<foundation::TColor>(down.blue()) << 16);
    return fromColourValue(foundation::AdjustLightness(value, 1.5));
}

TKavToolButton::TKavToolButton(QWidget* parent) : QPushButton(parent)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    font.setStyleStrategy(QFont::NoAntialias);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { color: black; background: white; border: 1px solid white; }"
                                 " QPushButton:hover { color: white; background: %1; border-color: %1; }"
                                 " QPushButton:pressed { color: white; background: %2; border-color: %2; }"
                                 " QPushButton::menu-indicator { subcontrol-position: right center; right: 6px; }")
                      .arg(HotColour().name(), DownColour().name()));
}

QRect TKavToolButton::Geometry(int x, int dpi)
{
    // Centres the 40 high button in a bar 53 high: at 96 dpi the top is 26 - 20 = 6, at 120 dpi 66
    // / 2 - 25 = 8, with fractions dropped.
    return QRect(x, scaled(53, dpi) / 2 - scaled(20, dpi), scaled(120, dpi), scaled(40, dpi));
}

int TKavToolButton::NextLeft(int x, int dpi)
{
    // The button's width of 120 and a gap of 6.
    return x + scaled(126, dpi);
}

TKavToolButton* TKavToolButton::Make(int& x, QWidget* parent, const QString& caption, const QIcon& icon,
                                     std::function<void()> onClick)
{
    // The parent owns the button and must not be null, since its dpi is read next.
    auto* button = new TKavToolButton(parent);
    const int dpi = parent->logicalDpiX();
    button->setGeometry(Geometry(x, dpi));
    x = NextLeft(x, dpi);
    button->setText(caption);
    button->setIcon(icon);
    if (onClick)
        connect(button, &QPushButton::clicked, button, Guarded(std::move(onClick)));
    return button;
}

}  // namespace app
