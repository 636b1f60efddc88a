/*
 * Builds the header and empty body that wizard pages share, copies values between bound controls
 * and the options, and drives the run of a process page. Options, buttons and the scheme are
 * reached through the wizard pointer, which is checked for null first. On a process page Load()
 * snapshots the options and queues StartProcess(), which locks the buttons, calls Process(),
 * restores the options and then reports. FStartPending and FProcessing mark the waiting and the
 * running stage, and Busy() is true in either. The wizard and the scheme node must be set before
 * Prepare(), which chooses the picture and the video button from them.
 */
#include "app/wizard/wizard_frame.h"

#include "app/dialogs/message_dialog.h"
#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "app/wizard/control_binding.h"
#include "app/wizard/custom_wizard.h"
#include "foundation/xml/xml_ini_store.h"

#include <QFile>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace app {

using options::TCustomProperties;

namespace {

// A scheme "video" element with a "track" of src "wizard." + the page class.
bool hasVideoTrack(const foundation::TxmlNode* root, const QString& frameClass)
{
    const foundation::TxmlNode* video = root ? root->FindNode(QStringLiteral("video")) : nullptr;
    // A page without a class stops here, or it would match a track whose src is just "wizard.".
    if (!video || frameClass.isEmpty())
        return false;
    const QString src = QLatin1String("wizard.") + frameClass;
    for (const auto& track : video->Nodes()) {
        if (track->IsName(QStringLiteral("track")) &&
            track->GetValues(QStringLiteral("src")).compare(src, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

TCommonWizardFrame::TCommonWizardFrame(QWidget* parent) : QFrame(parent)
{
    QFont frameFont = font();
    frameFont.setPixelSize(13);
    setFont(frameFont);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(61);
    // A plain child widget does not paint its own background by default, so the white palette
    // below would not show without this.
    Panel1->setAutoFillBackground(true);
    QPalette header = Panel1->palette();
    header.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(header);

    Image = new QWidget(Panel1);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(12, 8, 48, 48);

    Label1 = new QLabel(QStringLiteral("Description"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(19);
    Label1->setFont(bold);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    Label1->setPalette(grey);

    miVideo = new QToolButton(Panel1);
    miVideo->setObjectName(QStringLiteral("miVideo"));
    miVideo->setText(QStringLiteral("Video"));
    miVideo->setIcon(QIcon(QStringLiteral(":/icons/video.svg")));
    miVideo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    miVideo->setAutoRaise(true);
    miVideo->hide();
    connect(miVideo, &QToolButton::clicked, this, Guarded([this] { miVideoClick(); }));

    auto* headerLayout = new QHBoxLayout(Panel1);
    // The picture is placed by fixed geometry, outside this layout. It ends at x = 12 + 48 = 60,
    // so the left margin of 68 keeps the text 8 pixels clear of it.
    headerLayout->setContentsMargins(68, 4, 8, 4);
    headerLayout->addWidget(Label1, 1);
    headerLayout->addWidget(miVideo, 0, Qt::AlignVCenter);

    FBody = new QWidget(this);
    FBody->setObjectName(QStringLiteral("Body"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(FBody, 1);
}

void TCommonWizardFrame::setDescription(const QString& text)
{
    Label1->setText(text);
    // An invalid QVariant removes the dynamic property, so a source text stored for the former
    // description does not outlive it.
    Label1->setProperty("tarvelSourceText", QVariant());
}

void TCommonWizardFrame::Load()
{
    if (!FControls.isEmpty() && Properties())
        LoadBindings(FControls, *Properties(), *this);
}

void TCommonWizardFrame::Save()
{
    if (!FControls.isEmpty() && Properties())
        SaveBindings(FControls, *Properties(), *this);
}

void TCommonWizardFrame::UpdateEx()
{
    for (QLabel* label : findChildren<QLabel*>())
        label->update();
}

void TCommonWizardFrame::SelectFirstControl()
{
    // The focus chain is a ring through the whole window, not just this page: the loop ends when
    // it comes back to the frame, and isAncestorOf() passes over widgets outside it.
    // isVisibleTo(this) asks whether the control would show with the page, so the search also
    // works while the page itself is still hidden.
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain()) {
        if (isAncestorOf(next) && next->isVisibleTo(this) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TCommonWizardFrame::Prepare()
{
    // The name has no dot before the suffix: an image "SourceOST" gives ":/wizard/SOURCEOSTSVG".
    // When no such resource exists, the blank placeholder stays.
    const QString resource = QLatin1String(":/wizard/") + ImageName().toUpper() + QLatin1String("SVG");
    if (QFile::exists(resource)) {
        auto* svg = new QSvgWidget(resource, Panel1);
        svg->setObjectName(QStringLiteral("Image"));
        // The geometry must be read before the placeholder is deleted. The new widget needs its
        // own show(), since a child added to a parent already on screen stays hidden.
        svg->setGeometry(Image->geometry());
        delete Image;
        Image = svg;
        svg->show();
    }
    miVideo->setVisible(FWizard && hasVideoTrack(FWizard->SchemeRoot(), FrameClass()));
}

void TCommonWizardFrame::Translate()
{
    TranslateComponent(*this);
}

void TCommonWizardFrame::EnableButton(TWizardButton button, bool enable)
{
    if (FWizard)
        FWizard->EnableButton(button, enable);
}

void TCommonWizardFrame::EnableOK(bool enable)
{
    EnableButton(TWizardButton::wbNext, enable);
    EnableButton(TWizardButton::wbStart, enable);
}

void TCommonWizardFrame::SetButtons()
{
    if (FWizard)
        FWizard->SetButtons();
}

QString TCommonWizardFrame::FrameClass() const
{
    return FWizardNode ? FWizardNode->GetValues(QStringLiteral("class")) : QString();
}

QString TCommonWizardFrame::ImageName() const
{
    const QString image = FWizardNode ? FWizardNode->GetValues(QStringLiteral("image")) : QString();
    return image.isEmpty() ? FrameClass() : image;
}

int TCommonWizardFrame::GetIndex() const
{
    return FWizard ? FWizard->IndexOfFrame(this) : -1;
}

TCustomProperties* TCommonWizardFrame::Properties() const
{
    return FWizard ? FWizard->Properties() : nullptr;
}

void TCommonWizardFrame::miVideoClick()
{
    // The program installs no video command: a page video is announced only.
}

}  // namespace app

namespace app {

TCommonWizardProcessFrame::~TCommonWizardProcessFrame() = default;

void TCommonWizardProcessFrame::Load()
{
    TCommonWizardFrame::Load();
    // A second Load() during a waiting or running process must stop here: a new snapshot would
    // replace the one still to be restored, and a second run would be queued.
    if (FProcessing || FStartPending)
        return;
    EnableButton(TWizardButton::wbStart, false);
    // Reached with Next while nothing may start (no folder chosen): the run
    // would take every folder of the file, which nobody asked for.
    if (Wizard() && !Wizard()->CanStart()) {
        ShowNothingToStart();
        return;
    }
    FPropertyIni = foundation::TXMLIni::Create();
    bool opened = false;
    if (TCustomProperties* options = Properties();
        options && FPropertyIni->OpenKey(QStringLiteral("properties"), true, opened) && opened)
        options->SaveToIni(*FPropertyIni);
    // Set before the call is queued, so the page already counts as busy in the gap before the
    // event loop gets to StartProcess(). With this as context object, Qt drops the queued call if
    // the page is destroyed first.
    FStartPending = true;
    // The run starts once the page has been painted.
    QMetaObject::invokeMethod(
        this, [this] { StartProcess(); }, Qt::QueuedConnection);
}

bool TCommonWizardProcessFrame::CanEnter()
{
    TCustomWizard* wizard = Wizard();
    // Start's present state decides, so this has to be asked before Load(), which disables that
    // button. Without a wizard the page cannot be entered.
    return TCommonWizardFrame::CanEnter() && wizard && wizard->button(TWizardButton::wbStart)->isEnabled();
}

void TCommonWizardProcessFrame::StartProcess()
{
    FStartPending = false;
    TCustomWizard* wizard = Wizard();
    EnableButton(TWizardButton::wbBack, false);
    EnableButton(TWizardButton::wbStart, false);
    if (wizard)
        wizard->button(TWizardButton::wbNext)->setEnabled(false);
    FProcessing = true;
    FCancel = false;
    QString error;
    // An exception must not leave this function: it would pass into Qt's event loop and skip the
    // restoring of options and buttons below. Its text is kept and shown once that is done.
    try {
        Process();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    // Cleared before the dialog, the signal and the closing below, so code reached from them finds
    // Busy() false.
    FProcessing = false;
    FRan = true;
    if (wizard) {
        QPushButton* cancel = wizard->button(TWizardButton::wbCancel);
        cancel->setText(app::Translate(QStringLiteral("&Close")));
        cancel->setDefault(true);
        cancel->setEnabled(true);
        wizard->button(TWizardButton::wbStart)->setEnabled(false);
    }
    // Put back only now: the converter read the options until it returned.
    RestoreProperties();
    // An error is shown even when the window is about to close, while the ordinary final message
    // is left out then. Listeners get processFinished in both cases, before the wizard is asked to
    // close.
    if (!error.isEmpty())
        ShowMessageDialog(error, engine::TMsgDlgType::mtError, this);
    else if (!FCloseAfterRun)
        ProcessDone(FCancel);
    emit processFinished(FCancel);
    if (FCloseAfterRun && wizard)
        wizard->bnCancelClick();
}

void TCommonWizardProcessFrame::CancelClick()
{
    if (!FProcessing && !FStartPending)
        return;
    FCancel = true;
    if (FStartPending) {
        // Not begun yet: the run starts and stops at its first turn.
        return;
    }
    // FCancel is already true here, so an override that looks at Canceled() sees the request.
    CancelProcess();
}

void TCommonWizardProcessFrame::RestoreProperties()
{
    if (FPropertyIni) {
        bool found = false;
        if (TCustomProperties* options = Properties();
            options && FPropertyIni->OpenKey(QStringLiteral("properties"), false, found) && found)
            options->LoadFromIni(*FPropertyIni);
    }
    // Dropped whether or not anything was loaded, so a snapshot is applied at most once and a
    // later call without a new one does nothing.
    FPropertyIni.reset();
}

void TCommonWizardProcessFrame::ProcessDone(bool canceled)
{
    ShowMessageDialog(canceled ? QStringLiteral("Process canceled!") : QStringLiteral("Process complete!"),
                      engine::TMsgDlgType::mtInformation, this);
}

}  // namespace app
