/*
 * Runs a wizard window whose pages come from a scheme's XML: a page list on the left, a stack of
 * page frames beside it and a row of buttons below. Build must supply the scheme before Execute,
 * which fills the list, loads the first page and shows the window. A frame is made when its page
 * is first needed and is then kept. Moving to a page loads its frame from the options and rebuilds
 * the list, because the conditions that decide which pages are listed depend on those options.
 */
#include "app/wizard/custom_wizard.h"

#include "app/projectdata/scheme_condition.h"
#include "app/startup/product.h"
#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "app/wizard/wizard_manager.h"
#include "foundation/process/process_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace app {

using foundation::TxmlNode;
using options::TCustomProperties;

TWizardFlatButton::TWizardFlatButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFlat(true);
    setMinimumSize(88, 25);
    // Makes Qt repaint the button when the mouse enters or leaves, which paintEvent needs because
    // its look depends on underMouse().
    setAttribute(Qt::WA_Hover);
    // Hot and pressed buttons are the style's own, with a white caption.
    QPalette white = palette();
    white.setColor(QPalette::ButtonText, Qt::white);
    white.setColor(QPalette::Button, TCustomWizard::ButtonFrameColor());
    setPalette(white);
}

// Leaves a hovered or pressed button to the style and draws the resting look itself. A disabled
// button keeps the resting look even under the mouse.
void TWizardFlatButton::paintEvent(QPaintEvent* event)
{
    if ((underMouse() && isEnabled()) || isDown()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), TCustomWizard::BottomColor());
    painter.setPen(TCustomWizard::ButtonFrameColor());
    // A one-pixel outline is drawn one pixel beyond its rectangle's width and height, so an 88 by
    // 25 button needs 87 by 24 to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(isEnabled() ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0));
    QFont captionFont = font();
    // Bold marks the button that Return presses; SetButtons moves that role between Next and
    // Start.
    captionFont.setBold(isDefault());
    painter.setFont(captionFont);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // Leaves three pixels free on each side: at width 88 the line runs from 3 to 84, with 85
        // to 87 outside it.
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

// Builds the fixed parts of the window and connects them. No page exists yet: the list and the
// stack stay empty until Execute.
TCustomWizard::TCustomWizard(QWidget* parent, bool mainWindow) : QDialog(parent), FMainWindow(mainWindow)
{
    setObjectName(QStringLiteral("CustomWizard"));
    QFont formFont = font();
    formFont.setPixelSize(13);
    setFont(formFont);
    FOriginalCaption = windowTitle();

    FTopArea = new QWidget(this);
    FTopArea->setObjectName(QStringLiteral("TopArea"));
    FTopArea->hide();

    pnLeft = new QWidget(this);
    pnLeft->setObjectName(QStringLiteral("pnLeft"));
    pnLeft->setAutoFillBackground(true);
    QPalette white = pnLeft->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnLeft->setPalette(white);
    FPageBox = new TxWizardBox(pnLeft);
    FPageBox->setObjectName(QStringLiteral("PageBox"));
    FPageBox->setFont(font());
    FPageBox->FBackgroundColor = palette().color(QPalette::Button);
    auto* leftLayout = new QVBoxLayout(pnLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(FPageBox);
    // The list asks here before a move, and the answer goes back through allow; FOnChange then
    // carries the move out.
    FPageBox->FOnChanging = [this](TxWizardBox&, int oldIndex, int newIndex, bool& allow) {
        allow = CanChangePage(oldIndex, newIndex);
    };
    FPageBox->FOnChange = [this](TxWizardBox&) { PageBoxChange(); };

    pg = new QStackedWidget(this);
    pg->setObjectName(QStringLiteral("pg"));
    pg->setAutoFillBackground(true);
    pg->setPalette(white);

    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    pnBottom->setFixedHeight(40);
    pnBottom->setAutoFillBackground(true);
    QPalette bottom = pnBottom->palette();
    bottom.setColor(QPalette::Window, BottomColor());
    pnBottom->setPalette(bottom);

    btnLoadProps = new TWizardFlatButton(QStringLiteral("Load..."), pnBottom);
    btnLoadProps->setObjectName(QStringLiteral("btnLoadProps"));
    btnLoadProps->hide();
    btnManual = new TWizardFlatButton(QStringLiteral("User manual"), pnBottom);
    btnManual->setObjectName(QStringLiteral("btnManual"));
    btnManual->hide();
    connect(btnManual, &QPushButton::clicked, this, Guarded([this] { btnManualClick(); }));

    pnButtons = new QWidget(pnBottom);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    bnBack = new TWizardFlatButton(QStringLiteral("<< &Back"), pnButtons);
    bnBack->setObjectName(QStringLiteral("bnBack"));
    bnNext = new TWizardFlatButton(QStringLiteral("&Next >>"), pnButtons);
    bnNext->setObjectName(QStringLiteral("bnNext"));
    bnNext->setDefault(true);
    bnFinish = new TWizardFlatButton(QStringLiteral("&START"), pnButtons);
    bnFinish->setObjectName(QStringLiteral("bnFinish"));
    bnCancel = new TWizardFlatButton(QStringLiteral("&Cancel"), pnButtons);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    auto* buttons = new QHBoxLayout(pnButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    for (QPushButton* b : {bnBack, bnNext, bnFinish, bnCancel}) {
        // Return always means the default button (Next, or Start on the last
        // page): a button that holds the focus only because another one was
        // disabled under it (Cancel, while a page loads) must not take Return
        // and close the program.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* bottomLayout = new QHBoxLayout(pnBottom);
    bottomLayout->setContentsMargins(8, 7, 8, 7);
    bottomLayout->addWidget(btnLoadProps);
    bottomLayout->addWidget(btnManual);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(pnButtons);

    connect(bnBack, &QPushButton::clicked, this, Guarded([this] { bnBackClick(); }));
    connect(bnNext, &QPushButton::clicked, this, Guarded([this] { bnNextClick(); }));
    connect(bnFinish, &QPushButton::clicked, this, Guarded([this] { bnFinishClick(); }));
    connect(bnCancel, &QPushButton::clicked, this, Guarded([this] { bnCancelClick(); }));

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(pnLeft);
    middle->addWidget(pg, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTopArea);
    layout->addLayout(middle, 1);
    layout->addWidget(pnBottom);

    resize(1200, 700);
    setWindowTitle(ApplicationTitle());
    FormResize();
    // Runs after the captions are set, because the texts found now are stored as the sources for
    // later language switches.
    TranslateComponent(*this);
}

TCustomWizard::~TCustomWizard() = default;

// At 96 dpi the width is a fixed 249; at other densities it is 200 scaled, so 120 dpi gives 250
// and 144 dpi gives 300.
int TCustomWizard::LeftPanelWidth() const
{
    const qreal dpi = logicalDpiX();
    return qFuzzyCompare(dpi, 96.0) ? 249 : qRound(200 * dpi / 96.0);
}

// Takes the panel width from the current density at each resize. The constructor calls this before
// any frame exists, hence the test.
void TCustomWizard::FormResize()
{
    pnLeft->setFixedWidth(LeftPanelWidth());
    if (TCommonWizardFrame* frame = CurrentFrame())
        frame->update();
}

void TCustomWizard::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Keeps pointers into the scheme and the extra node without copying them, so both must outlive the
// wizard's use of them. A null scheme changes nothing; a scheme without a "wizard" node makes
// Execute return false.
void TCustomWizard::Build(const TxmlNode* scheme, const TxmlNode* extra)
{
    if (!scheme)
        return;
    FSchemeRoot = scheme;
    FWizardRoot = scheme->FindNode(QStringLiteral("wizard"));
    FExtWizProp = extra;
    const TxmlNode* help = scheme->GetNode(QStringLiteral("layout\\help"));
    btnManual->setVisible(help && help->ValueExists(QStringLiteral("manual")));
}

void TCustomWizard::btnManualClick()
{
    const TxmlNode* help = FSchemeRoot ? FSchemeRoot->GetNode(QStringLiteral("layout\\help")) : nullptr;
    // The scheme's value is taken as a path relative to the program's folder.
    if (help)
        foundation::ShellOpen(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                              help->GetValues(QStringLiteral("manual")));
}

// Returns false without a wizard node and true when there is no page to show. As main window it
// returns true as soon as the window is shown; otherwise it waits and tells whether the dialog was
// accepted.
bool TCustomWizard::Execute(TCustomProperties* options)
{
    if (!FWizardRoot)
        return false;
    // The scheme can enlarge the window but not shrink it below the design size: a height of 500
    // against a design height of 600 gives 600.
    const QSize design = DesignClientSize();
    const int height = FWizardRoot->ValueExists(QStringLiteral("height"))
                           ? qMax(FWizardRoot->GetValueInt(QStringLiteral("height")), design.height())
                           : design.height();
    const int width = FWizardRoot->ValueExists(QStringLiteral("width"))
                          ? qMax(FWizardRoot->GetValueInt(QStringLiteral("width")), design.width())
                          : design.width();
    // Sizes are logical pixels: Qt scales them to the screen's density.
    resize(width, height);
    FormResize();
    // Must be set before BuildFrameList, which tests the page conditions against these options.
    FProperties = options;
    QString caption = WizardCaption();
    if (options)
        caption.replace(QLatin1String("[converter]"), options->DefaultExt);
    setWindowTitle(caption);

    BuildFrameList();
    if (pg->count() == 0)
        return true;
    // Lets SavePage write from here on. BuildFrameList has only put the first frame on the stack,
    // so pgChange is called to load it.
    FExecuting = true;
    SetButtons();
    pgChange();
    AfterExecute();
    // A main window returns with FExecuting still set, since its pages go on being saved after
    // this call.
    if (FMainWindow) {
        show();
        return true;
    }
    const bool finished = exec() == QDialog::Accepted;
    FExecuting = false;
    return finished;
}

// Refills the list from the scheme while the frame on show stays where it is. If there is no frame
// yet, the first entry that is not a heading supplies one.
void TCustomWizard::BuildFrameList()
{
    FPageBox->BeginUpdate();
    FPageBox->Clear();
    FillPageList();
    if (!CurrentFrame()) {
        if (FPageBox->Count() == 0) {
            setResult(QDialog::Accepted);
            FPageBox->EndUpdate();
            return;
        }
        int first = 0;
        while (FPageBox->IsHeading(first) && first + 1 < FPageBox->Count())
            ++first;
        if (const TxmlNode* page = FPageBox->Page(first)) {
            if (TCommonWizardFrame* frame = FrameFor(*page))
                pg->setCurrentWidget(frame);
        }
    }
    // The selection is found again by the page's node, not its old index, which shifts when an
    // earlier page appears or vanishes.
    const TCommonWizardFrame* active = CurrentFrame();
    FPageBox->SetPageIndex(active ? FPageBox->IndexOf(active->WizardNode()) : -1);
    FPageBox->EndUpdate();
    SetButtons();
}

// Walks the scheme depth first, so the list keeps the scheme's order. A category whose condition
// fails takes all its pages with it; without options no condition is tested.
void TCustomWizard::FillPageList()
{
    if (!FWizardRoot)
        return;
    // The lambda calls itself by name, which a std::function variable allows and a plain auto
    // variable would not.
    std::function<void(const TxmlNode&)> walk = [&](const TxmlNode& parent) {
        for (const auto& child : parent.Nodes()) {
            if (child->IsName(QStringLiteral("category"))) {
                if (!FProperties || schemeConditionHolds(child->GetValues(QStringLiteral("if")), *FProperties))
                    walk(*child);
            } else if (child->IsName(QStringLiteral("page"))) {
                const QString condition = child->GetValues(QStringLiteral("if"));
                // An "if" on the page decides alone; only a page without one is left to the
                // options, which judge by its class.
                const bool listed = child->ValueExists(QStringLiteral("if"))
                                        ? (!FProperties || schemeConditionHolds(condition, *FProperties))
                                        : ShowWizardPage(child->GetValues(QStringLiteral("class")));
                if (!listed)
                    continue;
                const QString caption = child->GetValues(QStringLiteral("caption"));
                QString shown = Translate(caption);
                // An unchanged caption means the catalogue has no entry for the whole path, so its
                // parts are tried singly: "Page\Margins" is looked up as "Page" and "Margins" and
                // joined again.
                if (shown == caption && caption.contains(QLatin1Char('\\'))) {
                    QStringList parts = caption.split(QLatin1Char('\\'));
                    for (QString& part : parts)
                        part = Translate(part);
                    shown = parts.join(QLatin1Char('\\'));
                }
                FPageBox->Add(shown, child.get());
            }
        }
    };
    walk(*FWizardRoot);
}

// The extra node's caption goes before the wizard's own. "[product]" and "[title]" count only as
// the entire caption, in any letter case; "[converter]" is left in for Execute to replace.
QString TCustomWizard::WizardCaption() const
{
    QString caption;
    if (FExtWizProp && FExtWizProp->ValueExists(QStringLiteral("caption")))
        caption = FExtWizProp->GetValues(QStringLiteral("caption"));
    else if (FWizardRoot)
        caption = FWizardRoot->GetValues(QStringLiteral("caption"));
    if (caption.compare(QLatin1String("[product]"), Qt::CaseInsensitive) == 0)
        return ProductId();
    if (caption.compare(QLatin1String("[title]"), Qt::CaseInsensitive) == 0)
        return ApplicationTitle();
    return caption;
}

bool TCustomWizard::ShowWizardPage(const QString& pageClass)
{
    return !FProperties || FProperties->ShowWizardPage(pageClass);
}

bool TCustomWizard::CanStart()
{
    return !FProperties || FProperties->CanStart();
}

// Makes the frame for a page, or returns null when no frame class is found for the page's class
// name. The wizard and the node are set before AfterCreate and Prepare so that both can use them,
// and Translate comes last to cover texts those two add.
TCommonWizardFrame* TCustomWizard::CreatePageFrame(const TxmlNode& page)
{
    const TWizardFrameClass frameClass = WizardManager().GetFrameClass(page.GetValues(QStringLiteral("class")));
    if (!frameClass)
        return nullptr;
    TCommonWizardFrame* frame = frameClass(pg);
    frame->setWizard(this);
    frame->setWizardNode(&page);
    FFrames.push_back(frame);
    // The stack becomes the frame's Qt parent and deletes it; FFrames is only for finding it
    // again.
    pg->addWidget(frame);
    frame->AfterCreate();
    frame->Prepare();
    frame->Translate();
    return frame;
}

TCommonWizardFrame* TCustomWizard::CurrentFrame() const
{
    return pg->count() == 0 ? nullptr : qobject_cast<TCommonWizardFrame*>(pg->currentWidget());
}

int TCustomWizard::IndexOfFrame(const TCommonWizardFrame* frame) const
{
    return pg->indexOf(const_cast<TCommonWizardFrame*>(frame));
}

QPushButton* TCustomWizard::button(TWizardButton which) const
{
    switch (which) {
    case TWizardButton::wbBack:
        return bnBack;
    case TWizardButton::wbNext:
        return bnNext;
    case TWizardButton::wbStart:
        return bnFinish;
    case TWizardButton::wbCancel:
        return bnCancel;
    }
    return nullptr;
}

// Refuses while the current page is busy or not complete, and when the target has no frame or will
// not be entered. Asking the target may create its frame, which is kept even if the move is
// refused.
bool TCustomWizard::CanChangePage(int, int newIndex)
{
    TCommonWizardFrame* active = CurrentFrame();
    if (Busy())
        return false;
    if (active && !active->CanNext())
        return false;
    const TxmlNode* page = FPageBox->Page(newIndex);
    if (!page)
        return false;
    TCommonWizardFrame* target = FrameFor(*page);
    return target && target->CanEnter();
}

// Loads a page only on a real change, so going to the page already shown does not overwrite what
// was typed there.
void TCustomWizard::setActiveFrame(TCommonWizardFrame* frame)
{
    if (!frame || pg->currentWidget() == frame)
        return;
    pg->setCurrentWidget(frame);
    pgChange();
}

// Finds a frame by the address of its page node, so each node has at most one frame and the nodes
// must stay in place while the wizard lives.
TCommonWizardFrame* TCustomWizard::FrameFor(const TxmlNode& page)
{
    for (TCommonWizardFrame* frame : FFrames)
        if (frame->WizardNode() == &page)
            return frame;
    return CreatePageFrame(page);
}

void TCustomWizard::GoToPage(const TxmlNode* page)
{
    if (!page)
        return;
    // If no frame can be made, the stack stays as it was and the rebuild selects the page still on
    // show.
    setActiveFrame(FrameFor(*page));
    BuildFrameList();
}

const TxmlNode* TCustomWizard::NextPage() const
{
    const int index = FPageBox->PageIndex();
    if (index + 1 >= FPageBox->Count())
        return nullptr;
    // Steps over one heading: from index 2 with a heading at 3, the next page is the one at 4.
    if (FPageBox->IsHeading(index + 1))
        return FPageBox->Page(index + 2);
    return FPageBox->Page(index + 1);
}

// Fills the frame that has just come to the front. An error from Load still ends the update before
// it travels on, but the steps after it are then skipped.
void TCustomWizard::pgChange()
{
    BeforePageChange();
    TCommonWizardFrame* frame = CurrentFrame();
    if (frame) {
        frame->BeginUpdate();
        try {
            frame->Load();
        } catch (...) {
            frame->EndUpdate();
            throw;
        }
        frame->EndUpdate();
    }
    // Comes after Load because the buttons depend on the frame's CanNext, which may depend on the
    // loaded values.
    SetButtons();
    if (frame) {
        frame->UpdateEx();
        frame->SelectFirstControl();
    }
    PageChanged();
}

void TCustomWizard::SavePage()
{
    if (FExecuting)
        if (TCommonWizardFrame* frame = CurrentFrame())
            frame->Save();
}

void TCustomWizard::PageBoxChange()
{
    // Losing the focus lets an edit field finish its input, so the save below sees the final
    // value.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // The list has already moved, but the stack still shows the old page, so this saves the page
    // being left.
    SavePage();
    GoToPage(FPageBox->Page(FPageBox->PageIndex()));
}

void TCustomWizard::SetButtons()
{
    const int index = FPageBox->PageIndex();
    bool a = true;
    // True on the last page, such as index 4 of 5, and also for an empty list at index -1. Next is
    // then off and Start takes Return.
    if (FPageBox->Count() == index + 1) {
        bnNext->setEnabled(false);
        bnNext->setDefault(false);
        bnFinish->setDefault(true);
    } else {
        TCommonWizardFrame* frame = CurrentFrame();
        a = !frame || frame->CanNext();
        EnableButton(TWizardButton::wbNext, a);
        bnNext->setDefault(true);
        bnFinish->setDefault(false);
    }
    bnBack->setEnabled(index > 0);
    // On the last page a is still true; EnableButton asks the frame's CanNext itself, so an
    // incomplete page blocks Start there too.
    EnableButton(TWizardButton::wbStart, a && CanStart());
}

// For Next and Start, enable is only a request that the page, its position or the options can
// overrule; Back and Cancel follow it as given.
void TCustomWizard::EnableButton(TWizardButton which, bool enable)
{
    TCommonWizardFrame* frame = CurrentFrame();
    const bool frameCanNext = !frame || frame->CanNext();
    switch (which) {
    case TWizardButton::wbNext:
        bnNext->setEnabled(enable && FPageBox->PageIndex() + 1 < FPageBox->Count() && frameCanNext);
        break;
    case TWizardButton::wbStart:
        bnFinish->setEnabled(enable && frameCanNext && CanStart());
        break;
    case TWizardButton::wbBack:
        bnBack->setEnabled(enable);
        break;
    case TWizardButton::wbCancel:
        bnCancel->setEnabled(enable);
        break;
    }
}

bool TCustomWizard::Busy() const
{
    const TCommonWizardFrame* frame = CurrentFrame();
    return frame && frame->Busy();
}

void TCustomWizard::bnNextClick()
{
    if (Busy())
        return;
    // Saving comes before the move because the options just written decide which pages the rebuilt
    // list holds.
    SavePage();
    GoToPage(NextPage());
}

// Moves back without saving the current page or asking its CanNext, so a page can be left half
// filled.
void TCustomWizard::bnBackClick()
{
    if (Busy())
        return;
    const int index = FPageBox->PageIndex();
    if (index <= 0)
        return;
    const TxmlNode* page = FPageBox->Page(index - 1);
    // Steps over one heading: from index 3 with a heading at 2, it goes to 1. The test index > 1
    // keeps the result from falling below 0.
    if (FPageBox->IsHeading(index - 1) && index > 1)
        page = FPageBox->Page(index - 2);
    if (page)
        GoToPage(page);
}

void TCustomWizard::bnFinishClick()
{
    if (Busy())
        return;
    try {
        // Saved first because CanStart asks the options, which must already hold this page's
        // values. If saving fails, the window stays open and the error goes on to the guarded
        // handler.
        SavePage();
    } catch (...) {
        setResult(0);
        throw;
    }
    if (!CanStart()) {
        bnFinish->setEnabled(false);
        setResult(0);
        return;
    }
    accept();
}

// While a process page runs, Cancel stops the run and leaves the window open; otherwise it closes
// the dialog as rejected.
void TCustomWizard::bnCancelClick()
{
    if (CancelBusyPage(false))
        return;
    reject();
}

// Returns true when a running process page has taken the request, which tells the caller not to
// close the window itself. With closeAfter the page is told to close once its run ends.
bool TCustomWizard::CancelBusyPage(bool closeAfter)
{
    auto* process = qobject_cast<TCommonWizardProcessFrame*>(CurrentFrame());
    if (!process || !process->Busy())
        return false;
    if (closeAfter)
        process->CloseAfterRun();
    else
        process->CancelClick();
    return true;
}

void TCustomWizard::closeEvent(QCloseEvent* event)
{
    if (CancelBusyPage(true)) {
        // Ignoring the event keeps the window open while the process page finishes.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TCustomWizard::RetranslateAll()
{
    RetranslateComponent(*this);
    // Each frame's own Translate runs after the general pass, so the texts it sets have the last
    // word.
    for (TCommonWizardFrame* frame : FFrames)
        frame->Translate();
}

}  // namespace app
