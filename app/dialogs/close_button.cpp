/*
 * Paints a flat button entirely by hand and follows the pointer for it. The enter and leave
 * handlers keep m_hot and request a repaint; paintEvent then reads state() once and takes both the
 * ground and the cross colour from that one answer, so the two always match.
 */
#include "app/dialogs/close_button.h"

#include "app/dialogs/make_graphics.h"

#include <QPainter>

namespace app {

TCloseButton::TCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("FBtnClose"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

TCloseButton::TState TCloseButton::state() const
{
    // Pressed is tested before hot, since the pointer normally still rests on a button that is
    // held down.
    if (isDown() || isChecked())
        return TState::Pressed;
    if (m_hot)
        return TState::Hot;
    return TState::Normal;
}

QColor TCloseButton::fillColour(TState state)
{
    switch (state) {
    case TState::Pressed:
        return QColor(245, 124, 0, 127);
    case TState::Hot:
        return QColor(255, 152, 0, 127);
    case TState::Normal:
        break;
    }
    return QColor();
}

QColor TCloseButton::crossColour(TState state)
{
    return state == TState::Normal ? QColor(0, 128, 255) : QColor(Qt::white);
}

void TCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    MakeGraphics(painter);
    const TState current = state();
    const QColor fill = fillColour(current);
    // The button stands on a round spot of its window's picture: the fill
    // is that circle, not the square around it.
    if (fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The half-pixel inset keeps the smoothed edge inside the widget: at 24 by 24 the circle
        // runs from 0.5 to 23.5.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setBrush(Qt::NoBrush);
    }
    // A third of the width, multiplied first because 8 / 24 alone is 0 in whole numbers. At 24
    // wide the arm is 8 and the centre 12, so the cross runs from 4 to 20.
    const int a = width() * 8 / 24;
    const int cx = width() / 2;
    const int cy = height() / 2;
    painter.setPen(QPen(crossColour(current), 1));
    painter.drawLine(cx - a, cy - a, cx + a, cy + a);
    painter.drawLine(cx - a, cy + a, cx + a, cy - a);
}

void TCloseButton::enterEvent(QEnterEvent* event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TCloseButton::leaveEvent(QEvent* event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace app
