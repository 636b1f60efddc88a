/*
 * Builds the about window by widening a picture with a wing on each side and laying labels, a
 * contact button and a close button over it. The constructor loads the base picture, composes the
 * wide one, then places the texts. FShiftX ties these steps together: composeWindowPicture sets
 * it, and placeTexts and GetElementRect add it to x. The contact button and the web address both
 * end in openLink. The registered form holds no dialog; its Execute runs a fresh one on the stack.
 */
#include "app/about/uni_about_dialog.h"

#include "app/dialogs/close_button.h"
#include "app/ui_text.h"
#include "app/widgets/window_helpers.h"
#include "foundation/format/value_format.h"
#include "foundation/process/process_helpers.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

#include <cmath>

namespace app {

namespace {

// Nearest integer, halves to the even neighbour.
int roundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// Halves go away from zero here, unlike in roundEven, and the product is formed in double so that
// it cannot overflow an int.
int mulDiv(int value, int numerator, int denominator)
{
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

}  // namespace

QString TRegInfo::VersionText(const QString& version)
{
    if (version.isEmpty())
        return QStringLiteral("-");
    QStringList numbers = version.split(u'.');
    while (numbers.size() < 4)
        numbers << QStringLiteral("0");
    return numbers.mid(0, 4).join(u'.');
}

TRegInfo TRegInfo::Create(const TWebLinks& links)
{
    TRegInfo info;
    info.FVersion = VersionText(QCoreApplication::applicationVersion());
    info.FCaption = QGuiApplication::applicationDisplayName();
    info.FWebSite = links.webSiteShown.isEmpty() ? links.webSite : links.webSiteShown;
    return info;
}

int TUniAboutDlg::WingShift(double wingWidth, double pixelScale)
{
    return roundEven(wingWidth * pixelScale * 0.7);
}

TUniAboutDlg::TUniAboutDlg(TRegInfo info, TWebLinks links, QWidget* parent)
    : TCustomSVGMessageDialog(parent), m_info(std::move(info)), m_links(std::move(links))
{
    setObjectName(QStringLiteral("UniAboutDlg"));
    setWindowTitle(uiText("About"));
    // The order matters: composeWindowPicture takes the loaded picture as its middle, and
    // placeTexts needs the FShiftX it sets. Composing twice would add a second pair of wings.
    FormCreate();
    composeWindowPicture();
    placeTexts();
}

int TUniAboutDlg::Execute(const std::function<void()>& onContactEmail)
{
    TUniAboutDlg dialog(TRegInfo::Create(), ProgramWebLinks(), QApplication::activeWindow());
    const int result = dialog.exec();
    if (result == QDialog::Accepted && onContactEmail)
        onContactEmail();
    return result;
}

// "cross" at x 482 in the picture becomes 622 with a shift of 140; an empty rect is passed on as
// it is.
QRect TUniAboutDlg::GetElementRect(const QString& id) const
{
    QRect rect = TCustomSVGMessageDialog::GetElementRect(id);
    if (!rect.isEmpty())
        foundation::OffsetRectBy(rect, FShiftX, 0);
    return rect;
}

void TUniAboutDlg::composeWindowPicture()
{
    // The wing follows the screen's dpi alone: at 96 dpi s is 1, while the picture and the texts
    // are already enlarged by 1.5.
    const double s = logicalDpiX() / 96.0;
    QSvgRenderer wing(QStringLiteral(":/pictures/KavWING.svg"));
    const QSizeF wingSize = wing.viewBoxF().size();
    const QImage middle = windowPicture();
    const int w0 = middle.width();
    const int h = middle.height();
    FShiftX = WingShift(wingSize.width(), s);
    const int w = w0 + 2 * FShiftX;
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int top = roundEven((h - wingSize.height() * s) / 2);
    const int bottom = roundEven((h + wingSize.height() * s) / 2);
    const int wingWidth = roundEven(wingSize.width() * s);
    wing.render(&painter, QRectF(0, top, wingWidth, bottom - top));
    // The right wing is the left one mirrored.
    painter.save();
    // Maps x to w - x, so the wing's outer edge at 0 lands on the right border. Scaling before
    // translating would put it outside the image on the left.
    painter.translate(w, 0);
    painter.scale(-1, 1);
    wing.render(&painter, QRectF(0, top, w - roundEven(w - wingSize.width() * s), bottom - top));
    painter.restore();
    // Drawn last, the middle lies over the inner 30% of each wing: of a 200-pixel wing 140 stay
    // outside and 60 are beneath it.
    painter.drawImage(QRect((w - w0) / 2, 0, w0, h), middle);
    // The painter must let go of the image before it is moved away.
    painter.end();
    SetWindowPicture(std::move(picture));
}

void TUniAboutDlg::placeTexts()
{
    const double k = GetScale();
    const int ppi = logicalDpiX();
    const int x0 = roundEven(50 * k) + FShiftX;
    int y = roundEven(120 * k);
    int x = x0;
    QLabel* last = nullptr;
    // Puts a label at (x, y) and moves x past it, so calls in a row fill one line. With k = 1.5 at
    // 96 dpi, -16.5 rounds to -16 and the sign is turned back, giving 16 pixels.
    auto add = [&](const QString& text, const QColor& colour, bool bold) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(-mulDiv(roundEven(-11 * k), 96, ppi));
        font.setBold(bold);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        label->adjustSize();
        label->move(x, y);
        x += label->width() + roundEven(8 * k);
        m_texts << label;
        last = label;
        return label;
    };
    // Steps by the last label's height, so at least one add() must come before it.
    auto endLine = [&] {
        y += last->height() + roundEven(6 * k);
        x = x0;
    };
    const QColor grey(128, 128, 128);

    QLabel* title = add(m_info.FCaption, Qt::black, true);
    title->setObjectName(QStringLiteral("lbTitle"));
    endLine();
    QFont titleFont = title->font();
    // setPointSize replaces the pixel size. The line step was already taken at the smaller font's
    // height, so the 20 * k below also makes room for the title's growth.
    titleFont.setPointSize(mulDiv(roundEven(15 * k), 96, ppi));
    title->setFont(titleFont);
    title->adjustSize();
    y += roundEven(20 * k);

    add(uiText("Version:"), grey, false);
    add(m_info.FVersion, grey, true)->setObjectName(QStringLiteral("lbVersion"));
    endLine();

    if (!m_info.FWebSite.isEmpty() && !m_links.webSite.isEmpty()) {
        add(uiText("Web site:"), grey, false);
        QLabel* site = add(m_info.FWebSite, QColor(0, 0, 255), true);
        site->setObjectName(QStringLiteral("lbWebSite"));
        QFont font = site->font();
        font.setUnderline(true);
        site->setFont(font);
        site->adjustSize();
        site->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so the release is caught in eventFilter, which knows the
        // label by its "link" property.
        site->installEventFilter(this);
        site->setProperty("link", m_links.webSite);
        endLine();
    }
    for (QLabel* label : m_texts)
        label->show();
}

// Can run again: the close button and its connection are made once, and a later run just renews
// its place and stacking order.
void TUniAboutDlg::LayoutControls()
{
    const double k = GetScale();
    if (!m_links.contact.isEmpty()) {
        TButtonSettings contact;
        contact.Caption = uiText("Contact Us");
        contact.Color = Qt::white;
        contact.Hot = QColor(255, 152, 0);
        contact.Down = QColor(245, 124, 0);
        contact.Font = QColor(41, 98, 255);
        contact.FontSize = 12;
        contact.OnClick = [this] { openLink(m_links.contact); };
        if (QPushButton* button = AddButton(QStringLiteral("Rectangle 2.4"), contact)) {
            // The normal state carries a blue outline; hot and pressed do not.
            button->setStyleSheet(
                ButtonStyleSheet(contact, k) +
                QStringLiteral(" QPushButton:!hover:!pressed { border: %1px solid #2962ff; }").arg(roundEven(1.5 * k)));
        }
    }
    if (!FBtnClose) {
        FBtnClose = new TCloseButton(this);
        connect(FBtnClose, &QAbstractButton::clicked, this, &QDialog::reject);
    }
    FBtnClose->raise();
    FBtnClose->setGeometry(GetElementRect(QStringLiteral("cross")));
    FBtnClose->show();
}

// Consumes the release on a label that carries a link; whatever lacks the property goes to the
// base filter.
bool TUniAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->property("link").isValid()) {
        openLink(watched->property("link").toString());
        return true;
    }
    return TCustomSVGMessageDialog::eventFilter(watched, event);
}

void TUniAboutDlg::openLink(const QString& url)
{
    if (m_openLink)
        m_openLink(url);
    else
        foundation::OpenURL(url);
}

namespace {

// The registered about-box class: the picture dialog is made per run by
// TUniAboutDlg::Execute, so this form is only its handle.
class TUniAboutForm final : public TBaseAboutForm {
public:
    void Execute(std::function<void()> onContactEmail) override { TUniAboutDlg::Execute(onContactEmail); }
};

}  // namespace

void RegisterUniAboutDialog()
{
    AboutFormClass() = [] { return std::make_unique<TUniAboutForm>(); };
}

}  // namespace app
