#pragma once
// The base of the borderless dialogs drawn from an SVG picture: the picture
// fills the window at 1.5 times the screen's scale, and push buttons are laid
// over elements of the picture named by their ids. Where a compositor runs
// the window is translucent around the picture; where none runs its shape
// is cut from the picture's opaque pixels.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QSvgRenderer>

#include <functional>

class QPushButton;

namespace app {

struct TButtonSettings {
    QColor Color;      // normal fill and border
    QColor Hot;        // fill and border under the pointer
    QColor Down;       // fill and border while pressed
    QColor Font;       // text colour in the normal state
    int FontSize = 0;  // character height in picture units, times the scale
    bool Bold = false;
    QString Caption;
    std::function<void()> OnClick;
};

class TCustomSVGMessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCustomSVGMessageDialog(QWidget* parent = nullptr);

    // Screen pixels per inch x 1.5 / 96.
    virtual double GetScale() const;
    // The element's bounding box in window pixels; empty when the picture
    // has no element of that id.
    virtual QRect GetElementRect(const QString& id) const;
    QPushButton* button(const QString& id) const { return FBtns.value(id); }
    const QRect& captionRect() const { return FCaption; }
    const QSvgRenderer& picture() const { return m_svg; }

    // Whether a compositing manager draws translucent windows on this
    // display.
    static bool compositorActive();

protected:
    // The picture's resource name (":/pictures/<name>.svg").
    virtual QString GetResourceName() const = 0;
    // Places the descendant's controls; runs on every resize.
    virtual void LayoutControls() = 0;

    // Loads the picture and sizes the window to it; descendants call it
    // first in their constructor. Throws app::Error when the picture is
    // missing.
    void FormCreate();
    void SetCaptionRect(const QRect& rect) { FCaption = rect; }
    // A button over the element id, created once; none when the picture
    // has no such element.
    QPushButton* AddButton(const QString& id, const TButtonSettings& settings);
    // What is painted: the picture as loaded, or a composed one.
    void SetWindowPicture(QImage picture);
    const QImage& windowPicture() const { return m_picture; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();
    void applyShape();

    QSvgRenderer m_svg;
    QImage m_picture;
    QHash<QString, QPushButton*> FBtns;
    QRect FCaption;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// A push button's style sheet for the settings at scale.
QString ButtonStyleSheet(const TButtonSettings& settings, double scale);

}  // namespace app
