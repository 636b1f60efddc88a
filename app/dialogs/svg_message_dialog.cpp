/*
 * Draws a frameless dialog from an SVG picture and keeps its controls, drag area and window shape
 * in step with that picture. A descendant's constructor calls FormCreate, which renders the
 * picture and hands the image to SetWindowPicture; that fixes the size, places the controls and
 * shapes the window. GetElementRect turns picture coordinates into window pixels, and AddButton
 * uses it on each relayout to put a button over its element. Painting copies the stored image, so
 * a repaint does not render the SVG again.
 */
#include "app/dialogs/svg_message_dialog.h"

#include "app/app_error.h"
#include "app/pictures/pictures.h"
#include "app/ui_text.h"
#include "app/widgets/guarded_handler.h"

#include <QBitmap>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

namespace app {

namespace {

QString colourText(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

}  // namespace

QString ButtonStyleSheet(const TButtonSettings& settings, double scale)
{
    // Whole part of -FontSize x scale: a character height in pixels.
    const int height = static_cast<int>(std::trunc(settings.FontSize * scale));
    // The first two arg calls fill %1 and %2; the last fills %3 to %6 in one go, so its colours
    // must stay in the order text, fill, hover, pressed.
    return QStringLiteral(
               "QPushButton { font-family: 'Segoe UI'; font-size: %1px; font-weight: %2; color: %3;"
               " background: %4; border: 1px solid %4; }"
               " QPushButton:hover { color: white; background: %5; border-color: %5; }"
               " QPushButton:pressed { color: white; background: %6; border-color: %6; }")
        .arg(height)
        .arg(settings.Bold ? QStringLiteral("bold") : QStringLiteral("normal"))
        .arg(colourText(settings.Font), colourText(settings.Color), colourText(settings.Hot),
             colourText(settings.Down));
}

TCustomSVGMessageDialog::TCustomSVGMessageDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

double TCustomSVGMessageDialog::GetScale() const
{
    // At 96 dpi this gives 1.5, at 144 dpi 2.25.
    return logicalDpiX() * 1.5 / 96.0;
}

// Cannot move into this class's constructor: GetResourceName and LayoutControls are pure virtual
// here and reach the descendant's versions only once its own constructor runs.
void TCustomSVGMessageDialog::FormCreate()
{
    InitPictureResources();
    const QString name = QStringLiteral(":/pictures/") + GetResourceName() + QStringLiteral(".svg");
    if (!QFile::exists(name) || !m_svg.load(name))
        throw Error(QStringLiteral("Resource ") + GetResourceName() + QStringLiteral(" not found"));
    m_svg.setAspectRatioMode(Qt::KeepAspectRatio);
    const QSizeF size = m_svg.viewBoxF().size() * GetScale();
    QImage image(qRound(size.width()), qRound(size.height()), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the picture is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    m_svg.render(&painter);
    // The painter must let go of the image before the image is moved away.
    painter.end();
    SetWindowPicture(std::move(image));
}

void TCustomSVGMessageDialog::SetWindowPicture(QImage picture)
{
    m_picture = std::move(picture);
    setFixedSize(m_picture.size());
    // A hidden window hears of its new size only when shown; the controls
    // are placed now.
    relayout();
    applyShape();
    update();
}

QRect TCustomSVGMessageDialog::GetElementRect(const QString& id) const
{
    if (!m_svg.isValid() || !m_svg.elementExists(id))
        return QRect();
    // boundsOnElement leaves out the transformations of the element's parents; transformForElement
    // supplies them, which gives the box in picture coordinates.
    const QRectF box = m_svg.transformForElement(id).mapRect(m_svg.boundsOnElement(id));
    const QRectF view = m_svg.viewBoxF();
    const double scale = GetScale();
    // The view box need not start at 0: with its left edge at 10 and scale 1.5, an element at 60
    // lands on (60 - 10) x 1.5 = 75.
    const QRectF scaled((box.left() - view.left()) * scale, (box.top() - view.top()) * scale, box.width() * scale,
                        box.height() * scale);
    return scaled.toRect();
}

QPushButton* TCustomSVGMessageDialog::AddButton(const QString& id, const TButtonSettings& settings)
{
    const QRect rect = GetElementRect(id);
    if (rect.isEmpty())
        return nullptr;
    // A button that exists already keeps its first caption, style and handler; a later call only
    // moves it, raises it and shows it, and ignores the new settings.
    QPushButton* button = FBtns.value(id);
    if (!button) {
        button = new QPushButton(settings.Caption, this);
        button->setObjectName(id);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(ButtonStyleSheet(settings, GetScale()));
        if (settings.OnClick)
            connect(button, &QPushButton::clicked, this, Guarded(settings.OnClick));
        FBtns.insert(id, button);
    }
    button->setGeometry(rect);
    button->raise();
    button->show();
    return button;
}

void TCustomSVGMessageDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    relayout();
}

void TCustomSVGMessageDialog::relayout()
{
    // The descendant goes first, so the close button added below is raised above its controls.
    // This may run several times for one size, which is why LayoutControls has to bear repetition.
    LayoutControls();
    TButtonSettings noThanks;
    noThanks.Caption = uiText("No, thanks");
    noThanks.Color = QColor(238, 238, 238);
    noThanks.Hot = QColor(255, 152, 0);
    noThanks.Down = QColor(245, 124, 0);
    noThanks.Font = QColor(120, 144, 156);
    noThanks.FontSize = 12;
    noThanks.OnClick = [this] { done(QDialog::Rejected); };
    AddButton(QStringLiteral("close_button_bg_normal"), noThanks);
    // Without a title element the caption area stays as it was, so one set in LayoutControls
    // survives.
    const QRect title = GetElementRect(QStringLiteral("title_bar_background"));
    if (!title.isEmpty())
        SetCaptionRect(title);
}

void TCustomSVGMessageDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        // Source mode replaces the pixels; blending a transparent colour over them would change
        // nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Inside the shape, half-transparent pixels blend with white, not
        // with the black of an empty window.
        painter.fillRect(rect(), Qt::white);
    }
    painter.drawImage(0, 0, m_picture);
}

void TCustomSVGMessageDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && FCaption.contains(event->position().toPoint())) {
        // The window manager moves the window where it can; else we do.
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        m_dragging = true;
        // Where the window was grabbed, relative to its corner. Pointer at (500, 300) and window
        // at (400, 250) give (100, 50); moving the pointer to (520, 310) then puts the window at
        // (420, 260).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TCustomSVGMessageDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void TCustomSVGMessageDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void TCustomSVGMessageDialog::applyShape()
{
    if (compositorActive()) {
        setAttribute(Qt::WA_TranslucentBackground, true);
        // A mask left from a time without a compositor would still cut the window.
        clearMask();
        return;
    }
    // Without a compositor translucent pixels would show black: the window
    // takes the outline of the picture instead.
    setAttribute(Qt::WA_TranslucentBackground, false);
    if (!m_picture.isNull())
        setMask(QBitmap::fromImage(m_picture.createAlphaMask(Qt::MonoOnly | Qt::ThresholdDither)));
}

// By the window manager convention a compositor owns the selection _NET_WM_CM_S followed by the
// screen number; an owner means one is running. False on platforms other than X11.
bool TCustomSVGMessageDialog::compositorActive()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    // A dot counts only after the last colon: ":0.1" means screen 1, while "my.host:0" has its dot
    // in the host name and stays at screen 0.
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray atomName = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, atomName.size(), atomName.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool active = owner && owner->owner != XCB_NONE;
    // xcb leaves its replies to the caller to free; a null owner reply is fine here.
    std::free(owner);
    std::free(atom);
    return active;
}

}  // namespace app
