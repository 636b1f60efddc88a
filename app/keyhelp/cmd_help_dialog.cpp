/*
 * Builds the key help page, shows it in a modal window and stores the window's placement when
 * desktop settings exist. ShowCommandKeysHelp drives this: SetPage turns the keys into HTML,
 * renames its pictures and strips scripts before the view parses it. The view then asks
 * loadResource for the pictures, which MakeGlyph draws on demand. Clicks return through
 * anchorClicked to linkClicked, which decides by scheme. The panel's buttons have no layout and
 * are placed by layoutPanel on showing and on each resize of the panel.
 */
#include "app/keyhelp/cmd_help_dialog.h"

#include "app/dialogs/form_placement.h"
#include "app/projectdata/project_data.h"
#include "app/ui_text.h"
#include "app/widgets/guarded_handler.h"
#include "app/wizard/main_wizard_form.h"
#include "foundation/process/process_helpers.h"
#include "options/cmdline/converter_keys_help.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace app {

using options::TCategoryCommandKeysHTMLHelp;
using options::TCommandKeys;

namespace {

// The page's script cannot run here; its text must not show either.
QString withoutScripts(QString html)
{
    // The lazy match ends at the nearest closing tag, so text between two scripts survives:
    // "a<script>x</script>b<script>y</script>c" becomes "abc". The dot has to match line breaks
    // too, because a script usually spans several lines.
    static const QRegularExpression script(QStringLiteral("<script\\b.*?</script\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    return html.remove(script);
}

}  // namespace

TKeyHelpView::TKeyHelpView(QWidget* parent) : QTextBrowser(parent)
{
    // With both off, a click only emits anchorClicked and the view never navigates by itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setSearchPaths({});
}

QVariant TKeyHelpView::loadResource(int type, const QUrl& name)
{
    // Nothing is passed on to QTextBrowser::loadResource, because that would read local files.
    // Style sheets and other types are refused before the name is looked at.
    if (type != QTextDocument::ImageResource)
        return QVariant();
    const QString text = name.toString();
    if (text == TCmdHelpDialog::plusGlyphName())
        return TCmdHelpDialog::MakeGlyph(true);
    if (text == TCmdHelpDialog::minusGlyphName())
        return TCmdHelpDialog::MakeGlyph(false);
    return QVariant();
}

TCmdHelpDialog::TCmdHelpDialog(QWidget* parent) : TCommonDialog(parent)
{
    setObjectName(QStringLiteral("CmdHelpDialog"));
    setWindowTitle(uiText("Command line parameters"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    setFont(font);

    m_view = new TKeyHelpView(this);
    m_view->setObjectName(QStringLiteral("View"));
    connect(m_view, &QTextBrowser::anchorClicked, this, Guarded([this](const QUrl& link) { linkClicked(link); }));

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFixedHeight(41);
    m_panel->setAutoFillBackground(true);
    // The filter tells the dialog when the panel changes size, so that it can move the buttons.
    m_panel->installEventFilter(this);
    m_bnOk = new QPushButton(uiText("&Close"), m_panel);
    m_bnOk->setObjectName(QStringLiteral("bnOk"));
    m_bnOk->setFixedSize(75, 25);
    m_bnOk->setDefault(true);
    connect(m_bnOk, &QPushButton::clicked, this, &QDialog::accept);
    m_bnClipboard = new QPushButton(uiText("Copy to Clipboard"), m_panel);
    m_bnClipboard->setObjectName(QStringLiteral("bnClipboard"));
    m_bnClipboard->setFixedSize(105, 25);
    // Though hidden, this button still takes part in layoutPanel, where its place limits how far
    // right Close may sit.
    m_bnClipboard->hide();
    m_bnDebug = new QPushButton(uiText("Debug Info"), m_panel);
    m_bnDebug->setObjectName(QStringLiteral("bnDebug"));
    m_bnDebug->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_panel);
    setSizeGripEnabled(true);
    resize(560, 374);
}

QImage TCmdHelpDialog::MakeGlyph(bool plus)
{
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::white);
    const QColor grey(128, 128, 128);
    QPainter painter(&glyph);
    painter.setPen(grey);
    // The outline covers 3..13 on both axes and the strokes stop one pixel
    // short of their end points, as the glyphs have always been drawn.
    painter.drawRect(3, 3, 10, 10);
    // Both glyphs share the bar in row 8, black for plus and grey for minus; only plus gets the
    // column. The bar runs from 5 to 11 around 8, the middle of the outline's 3 to 13.
    painter.setPen(plus ? QColor(Qt::black) : grey);
    painter.drawLine(5, 8, 11, 8);
    if (plus)
        painter.drawLine(8, 5, 8, 11);
    return glyph;
}

void TCmdHelpDialog::SetPage(TCommandKeys& keys, const QString& pageText)
{
    QString page = TCategoryCommandKeysHTMLHelp(keys).Text();
    // The names are replaced before pageText is put in front, so the same words in the caller's
    // text stay as they are.
    page.replace(QStringLiteral("minus.gif"), minusGlyphName());
    page.replace(QStringLiteral("plus.gif"), plusGlyphName());
    // The error page names its colour as the original toolkit did.
    m_view->setHtml(
        withoutScripts(pageText + page).replace(QStringLiteral("color=clRed"), QStringLiteral("color=red")));
    FCommandKeys = &keys;
}

void TCmdHelpDialog::showEvent(QShowEvent* event)
{
    int minimum = 0;
    for (QWidget* control : m_panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // isVisibleTo leaves out the buttons hidden in the panel. With Close alone the minimum is
        // 75 + 2 = 77.
        if (control->isVisibleTo(m_panel))
            minimum += control->width() + 2;
    }
    setMinimumWidth(minimum);
    TCommonDialog::showEvent(event);
    layoutPanel();
}

bool TCmdHelpDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The panel already has its new size when this event arrives. The event is only observed and
    // goes on as usual.
    if (watched == m_panel && event->type() == QEvent::Resize)
        layoutPanel();
    return TCommonDialog::eventFilter(watched, event);
}

void TCmdHelpDialog::layoutPanel()
{
    const int width = m_panel->width();
    const int top = (m_panel->height() - m_bnOk->height()) / 2;
    m_bnClipboard->move(width - m_bnClipboard->width() - 2, top);
    // Close is centred unless it would reach the copy button's place, so that button has to be
    // moved first. At width 560 the centre gives 280 - 37 = 243 and the limit 453 - 2 - 75 = 376,
    // so 243 wins; at 280 it is 103 against 96, and Close moves left to 96.
    const int okLeft = std::min(width / 2 - m_bnOk->width() / 2, m_bnClipboard->x() - 2 - m_bnOk->width());
    m_bnOk->move(okLeft, top);
}

void TCmdHelpDialog::linkClicked(const QUrl& url)
{
    // Other schemes, such as file, are dropped without a message, even when a link opener is set.
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return;
    if (m_openLink)
        m_openLink(url);
    else
        foundation::OpenURL(url.toString());
}

namespace {

// The program's main window, when one is open.
const QWidget* mainWindow()
{
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<const TMainWizardForm*>(window) && window->isVisible())
            return window;
    return nullptr;
}

}  // namespace

void ShowCommandKeysHelp(TCommandKeys* keys, const QString& pageText)
{
    if (!keys)
        return;
    TCmdHelpDialog dialog;
    dialog.SetPage(*keys, pageText);
    // Its placement lives in the desktop settings under "Desktop"; it is
    // restored only over a main window, 50 pixels inside it by default.
    TProjectData* data = TProjectData::ProjectData();
    // Stays null without project data or desktop settings; the window then opens at its built-in
    // size and nothing is saved.
    foundation::IXMLIni* desktop = data ? data->DesktopIni().get() : nullptr;
    const QString path = QStringLiteral("Desktop");
    if (desktop) {
        if (const QWidget* main = mainWindow()) {
            // A main window at (100, 80) gives a default position of (150, 130), with the dialog's
            // own size.
            const QRect defaultRect(main->geometry().topLeft() + QPoint(50, 50), dialog.size());
            LoadFormPlacement(dialog, defaultRect, *desktop, path, false);
            dialog.KeepPlacement();
        }
    }
    dialog.exec();
    if (desktop) {
        // exec has returned but the dialog still exists, so its last placement can be read. It is
        // saved even when no main window was there to restore it over.
        SaveFormPlacement(dialog, *desktop, path);
        bool written = false;
        (void)desktop->Flush(written);
    }
}

}  // namespace app
