#pragma once
// The flat buttons of the wizard's tool bar, white with a blue ground when
// pressed and a light blue one under the pointer, made side by side by
// Make().

#include <QPushButton>
#include <QRect>

#include <functional>

namespace app {

class TKavToolButton : public QPushButton {
    Q_OBJECT
public:
    explicit TKavToolButton(QWidget* parent = nullptr);

    // Where a button made at x goes at the screen's pixels per inch, and
    // where the next one starts.
    static QRect Geometry(int x, int dpi);
    static int NextLeft(int x, int dpi);

    // A button on parent at x (moved on to the next button's left).
    static TKavToolButton* Make(int& x, QWidget* parent, const QString& caption, const QIcon& icon,
                                std::function<void()> onClick);

    // The ground under the pointer: the pressed blue, lighter by 1.5.
    static QColor HotColour();
    static QColor DownColour() { return QColor(41, 98, 255); }
};

}  // namespace app
