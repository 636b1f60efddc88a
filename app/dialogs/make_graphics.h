#pragma once
// The drawing surface of the anti-aliased controls (the round close button,
// the spinner): smooth edges and high-quality picture scaling.

#include <QPainter>

namespace app {

inline void MakeGraphics(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

}  // namespace app
