/*
 * Paints a row of steps and works out where each part goes. AddSlice loads a step's two pictures
 * and appends it; sliceRectsAt then walks the steps from left to right, starting each one where
 * the last ended. Painting, sliceRects and PreferredWidth take their positions from that one walk,
 * so they agree. FSelected picks the colour and pictures of a step, and a change to it or to the
 * steps schedules a repaint.
 */
#include "app/pathlabel/kav_path_label.h"

#include "app/app_error.h"
#include "app/pictures/pictures.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

namespace app {

namespace {

std::unique_ptr<QSvgRenderer> loadPicture(const QString& key)
{
    // The registration has to come first, or the lookup below could not find a picture.
    InitPictureResources();
    const QString name = QStringLiteral(":/pictures/TOOLBAR") + key + QStringLiteral(".svg");
    auto picture = std::make_unique<QSvgRenderer>();
    if (!QFile::exists(name) || !picture->load(name))
        throw Error(QStringLiteral("Resource TOOLBAR") + key + QStringLiteral(" not found"));
    return picture;
}

// The width a picture takes at a height, keeping its proportions.
int widthAt(const QSvgRenderer& picture, int height)
{
    const QSize size = picture.defaultSize();
    // A 48 by 24 picture at height 37 takes 48 * 37 / 24 = 74 pixels; one without a height takes
    // no width instead of dividing by zero.
    return size.height() > 0 ? size.width() * height / size.height() : 0;
}

}  // namespace

TKavPathLabel::TKavPathLabel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PathLabel"));
    FArrow[0] = loadPicture(QStringLiteral("ARROW"));
    FArrow[1] = loadPicture(QStringLiteral("ARROWSELECTED"));
}

TKavPathLabel::~TKavPathLabel() = default;

void TKavPathLabel::AddSlice(const QString& res, const QString& caption)
{
    TKavPathSlice slice;
    // Both pictures load before the step joins the list, so a missing one throws and leaves the
    // label as it was.
    slice.FSVG[0] = loadPicture(res);
    slice.FSVG[1] = loadPicture(res + QStringLiteral("SELECTED"));
    slice.Res = res;
    slice.Caption = caption;
    FSlices.push_back(std::move(slice));
    update();
}

// Null for an index outside the list. The pointer goes into the vector, so a later AddSlice can
// leave it dangling.
const TKavPathSlice* TKavPathLabel::GetSlice(int index) const
{
    if (index < 0 || index >= SliceCount())
        return nullptr;
    return &FSlices[static_cast<size_t>(index)];
}

// The index is not checked: one that fits no step, such as -1, leaves the whole row unselected.
void TKavPathLabel::setSelected(int index)
{
    FSelected = index;
    update();
}

QColor TKavPathLabel::captionColour(bool selected)
{
    return selected ? QColor(41, 98, 255) : QColor(210, 210, 210);
}

int TKavPathLabel::scaled(int value) const
{
    return value * logicalDpiX() / 96;
}

QFont TKavPathLabel::captionFont() const
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(scaled(12));
    return font;
}

QList<TKavPathLabel::TSliceRects> TKavPathLabel::sliceRects() const
{
    return sliceRectsAt(width(), height(), nullptr);
}

// Width 0 will do here, because it only narrows the caption rectangles and never moves x. Without
// steps the result is the left margin, 24.
int TKavPathLabel::PreferredWidth(int height) const
{
    int end = 0;
    (void)sliceRectsAt(0, height, &end);
    return end;
}

QList<TKavPathLabel::TSliceRects> TKavPathLabel::sliceRectsAt(int width, int height, int* end) const
{
    QList<TSliceRects> rects;
    const QFontMetrics metrics(captionFont());
    int x = 24;
    for (const TKavPathSlice& slice : FSlices) {
        TSliceRects r;
        const int textWidth = metrics.horizontalAdvance(slice.Caption);
        // The caption may run on to 16 pixels before the label's right edge, not just to its
        // measured width; beyond that the width is held at 0.
        r.caption = QRect(x, 0, std::max(0, width - 16 - x), height);
        x += textWidth + 4;
        const int pictureHeight = height - 16;
        r.icon = QRect(x, 8, widthAt(*slice.FSVG[0], pictureHeight), pictureHeight);
        x = r.icon.x() + r.icon.width() + 4;
        r.arrow = QRect(x, 8, widthAt(*FArrow[0], pictureHeight), pictureHeight);
        x = r.arrow.x() + r.arrow.width() + 16;
        rects.append(r);
    }
    if (end)
        *end = x;
    return rects;
}

void TKavPathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setFont(captionFont());
    const QList<TSliceRects> rects = sliceRects();
    for (int i = 0; i < SliceCount(); ++i) {
        const TKavPathSlice& slice = FSlices[static_cast<size_t>(i)];
        const int state = i == FSelected ? 1 : 0;
        painter.setPen(captionColour(state == 1));
        painter.drawText(rects[i].caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, slice.Caption);
        slice.FSVG[state]->render(&painter, rects[i].icon);
        FArrow[state]->render(&painter, rects[i].arrow);
    }
}

}  // namespace app
