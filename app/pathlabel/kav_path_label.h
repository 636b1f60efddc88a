#pragma once
// The step path of the wizard's tool bar: a painted row of steps, each a
// caption, its icon and an arrow, the selected step in blue and the others
// in light grey.

#include <QList>
#include <QRect>
#include <QString>
#include <QSvgRenderer>
#include <QWidget>

#include <array>
#include <memory>

namespace app {

struct TKavPathSlice {
    // Index 0 normal, 1 selected.
    std::array<std::unique_ptr<QSvgRenderer>, 2> FSVG;
    QString Res;
    QString Caption;
};

class TKavPathLabel : public QWidget {
    Q_OBJECT
public:
    explicit TKavPathLabel(QWidget* parent = nullptr);
    ~TKavPathLabel() override;

    // A step with the pictures "TOOLBAR" + res and "TOOLBAR" + res +
    // "SELECTED"; throws app::Error when one is missing.
    void AddSlice(const QString& res, const QString& caption);
    const TKavPathSlice* GetSlice(int index) const;
    int SliceCount() const { return static_cast<int>(FSlices.size()); }

    int selected() const { return FSelected; }
    void setSelected(int index);

    // Where each part of a step is painted, in order.
    struct TSliceRects {
        QRect caption;
        QRect icon;
        QRect arrow;
    };
    QList<TSliceRects> sliceRects() const;
    // The width that shows every step whole at a height: where painting
    // would go on after the last arrow.
    int PreferredWidth(int height) const;

    static QColor captionColour(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int scaled(int value) const;
    // The rectangles at a size, and where the next step would start.
    QList<TSliceRects> sliceRectsAt(int width, int height, int* end) const;
    QFont captionFont() const;

    std::vector<TKavPathSlice> FSlices;
    std::array<std::unique_ptr<QSvgRenderer>, 2> FArrow;
    int FSelected = 0;
};

}  // namespace app
