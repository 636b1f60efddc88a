/*
 * Runs the conversion wizard as a main window, from loading the saved properties to storing them
 * and ending the program. FormCreate loads the properties, builds the pages and queues Execute, so
 * the first page appears only once an event loop runs. Finishing and closing both end in
 * finishWindow, which calls OnEndProcess; that hook decides what ending means. The derived window
 * puts a tool bar with a step path above the pages and follows language switches from the message
 * bus. RunCommandLineWizard drives the same window in a local event loop and reports the outcome.
 */
#include "app/wizard/main_wizard_form.h"

#include "app/pathlabel/kav_tool_button.h"
#include "app/startup/product.h"
#include "app/statistics/analytics_client.h"
#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "app/wizard/interface_language.h"
#include "foundation/process/process_helpers.h"
#include "foundation/xml/xml_ini_store.h"
#include "options/properties_class.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

using options::PropertiesClass;

TMainWizardForm::TMainWizardForm(TProjectData& data, QWidget* parent) : TCustomWizard(parent, true), FData(data)
{
    setObjectName(QStringLiteral("MainWizardForm"));
    // Sizeable border with the system menu and the minimise button only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // By default the end of the window ends the application. A caller with its own event loop
    // replaces this hook before that loop starts.
    OnEndProcess = [] { QCoreApplication::exit(0); };
}

TMainWizardForm::~TMainWizardForm() = default;

// Called at the end of a derived constructor, so virtual calls made from here reach the overrides
// of that class but not those of classes derived from it.
void TMainWizardForm::FormCreate()
{
    RetranslateAll();
    setWindowTitle(ApplicationTitle());
    QDir().mkpath(FData.settingsFolder());
    FRoot = FData.SchemeXML();
    if (PropertiesClass())
        FProp = PropertiesClass()(nullptr);
    // The saved values are loaded before Build and Execute, so the pages start from them. On a
    // first run the key is not found and the properties keep their initial values.
    const foundation::IXMLIniPtr& desktop = FData.DesktopIni();
    bool found = false;
    if (FProp && desktop && desktop->OpenKey(QStringLiteral("Desktop\\Properties"), false, found) && found)
        FProp->LoadFromIni(*desktop);
    Build(FRoot);
    // Executing once the event loop runs lets the window finish its creation.
    QMetaObject::invokeMethod(
        this, [this] { Execute(Prop()); }, Qt::QueuedConnection);
}

// False as well when another page is active or no page exists yet, since the cast then gives null.
// A cancelled run does not count as finished.
bool TMainWizardForm::ConversionFinished() const
{
    const auto* process = qobject_cast<TCommonWizardProcessFrame*>(CurrentFrame());
    return process && process->Ran() && process->IsFinished() && !process->Canceled();
}

void TMainWizardForm::showEvent(QShowEvent* event)
{
    TCustomWizard::showEvent(event);
    // The border cannot be dragged: the size Execute set stays.
    setFixedSize(size());
}

// One button with two roles: on a process page whose run is finished it closes the window,
// otherwise it saves the active page and jumps to the last one.
void TMainWizardForm::bnFinishClick()
{
    if (Busy())
        return;
    auto* process = qobject_cast<TCommonWizardProcessFrame*>(CurrentFrame());
    if (process && process->IsFinished()) {
        finishWindow();
        return;
    }
    // Saving comes before CanStart, so that the check can take the active page's latest input into
    // account.
    SavePage();
    setResult(0);
    if (!CanStart()) {
        bnFinish->setEnabled(false);
        return;
    }
    // Start skips the pages in between: with six entries in the list, last is 5 whichever page is
    // active.
    const int last = PageBox()->Count() - 1;
    PageBox()->SetPageIndex(last);
    GoToPage(PageBox()->Page(last));
}

// Cancel during a run passes false and only asks the run to stop, leaving the window open; reject
// passes true and closes it afterwards.
void TMainWizardForm::bnCancelClick()
{
    if (CancelBusyPage(false))
        return;
    reject();
}

void TMainWizardForm::reject()
{
    // Escape or the title bar's close during a run: the run stops first and
    // the window closes once it returned.
    if (CancelBusyPage(true))
        return;
    finishWindow();
}

// FClosed makes repeated calls harmless: the properties are saved and OnEndProcess is called once.
// Without properties, a store or the key, the window still closes, just without saving.
void TMainWizardForm::finishWindow()
{
    if (FClosed)
        return;
    FClosed = true;
    const foundation::IXMLIniPtr& desktop = FData.DesktopIni();
    bool opened = false;
    if (Prop() && desktop && desktop->OpenKey(QStringLiteral("Desktop\\Properties"), true, opened) && opened) {
        Prop()->SaveToIni(*desktop);
        bool written = false;
        (void)desktop->Flush(written);
    }
    // Hiding keeps the object and its pages alive, so ConversionFinished can still be asked after
    // the end.
    hide();
    if (OnEndProcess)
        OnEndProcess();
}

TVoCustomWizardForm::TVoCustomWizardForm(TProjectData& data, IHelpModule& help, TWebLinks links, QWidget* parent)
    : TMainWizardForm(data, parent), FHelp(help), FLinks(std::move(links))
{
    // Stays null when the file is missing or unreadable; ApplyLanguage then goes on to its
    // default.
    foundation::IXMLIniPtr registry;
    if (QFileInfo::exists(data.registryFileName())) {
        try {
            registry = foundation::TXMLIni::Create(data.registryFileName());
        } catch (const std::exception&) {
            // An unreadable registry: the next source of the language.
        }
    }
    // The language is set before the help module translates and before any caption is made.
    FLanguage = ApplyLanguage(data.DesktopIni().get(), registry.get(), foundation::DefaultInstance());
    try {
        data.messageBus().Subscribe(QStringLiteral("language.change"),
                                    foundation::TMessageBusClientEvent(this, &TVoCustomWizardForm::LanguageChanged));
    } catch (const std::exception&) {
        // A module without a bus: no language switches reach the window.
    }
    FHelp.FillLangMenu();
    FHelp.Translate();

    pnToolbar = new QWidget(topArea());
    pnToolbar->setObjectName(QStringLiteral("pnToolbar"));
    pnToolbar->setFixedHeight(61);
    pnToolbar->setAutoFillBackground(true);
    QPalette face = pnToolbar->palette();
    face.setColor(QPalette::Window, palette().color(QPalette::Button));
    pnToolbar->setPalette(face);
    FPathLabelHost = new QWidget(pnToolbar);
    FPathLabelHost->setObjectName(QStringLiteral("pnPathLabel"));
    FPathLabel = new TKavPathLabel(FPathLabelHost);
    // PageChanged selects slices by index, so their order here is the order of the steps.
    FPathLabel->AddSlice(QStringLiteral("ADDFILE"), QStringLiteral("Add files"));
    FPathLabel->AddSlice(QStringLiteral("CUSTOMIZE"), QStringLiteral("Customize"));
    FPathLabel->AddSlice(QStringLiteral("PROCESS"), QStringLiteral("Process"));
    FPathLabel->AddSlice(QStringLiteral("GETFILES"), QStringLiteral("Get files"));
    auto* pathLayout = new QHBoxLayout(FPathLabelHost);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    pathLayout->addWidget(FPathLabel);
    pnToolBtns = new QWidget(pnToolbar);
    pnToolBtns->setObjectName(QStringLiteral("pnToolBtns"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(FPathLabelHost, 1);
    bar->addWidget(pnToolBtns);
    pnSpace = new QWidget(pnToolbar);
    pnSpace->setObjectName(QStringLiteral("pnSpace"));
    // Taken from the bar's fixed height: 61 less 8 leaves 53 for the path and the buttons.
    pnSpace->setFixedHeight(8);
    pnSpace->setAutoFillBackground(true);
    QPalette white = pnSpace->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnSpace->setPalette(white);
    auto* toolbarLayout = new QVBoxLayout(pnToolbar);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    toolbarLayout->setSpacing(0);
    toolbarLayout->addLayout(bar, 1);
    toolbarLayout->addWidget(pnSpace);
    auto* top = new QVBoxLayout(topArea());
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(pnToolbar);
    topArea()->show();

    ilToolBtn.add(QStringLiteral("contact"), QIcon(QStringLiteral(":/icons/contact.svg")));
    ilToolBtn.add(QStringLiteral("video"), QIcon(QStringLiteral(":/icons/video.svg")));
    ilToolBtn.add(QStringLiteral("help"), QIcon(QStringLiteral(":/icons/help.svg")));
    ilToolBtn.add(QStringLiteral("about"), QIcon(QStringLiteral(":/icons/about.svg")));

    pmAbout = new QMenu(this);
    pmAbout->setObjectName(QStringLiteral("pmAbout"));
    miLanguages = pmAbout->addMenu(QStringLiteral("Languages"));
    miLanguages->setObjectName(QStringLiteral("miLanguages"));
    CreateMenuItem(
        pmAbout, QStringLiteral("About"), [this] { miAboutClick(); }, {}, QStringLiteral("miAboutShow"));

    // Passed by reference from button to button. These positions are provisional; placeToolButtons
    // sets the final bounds.
    int x = 2;
    const QList<QAction*> languages = FHelp.LanguageItems();
    // With languages to offer, the button gets no click handler and opens pmAbout instead, where
    // About is an item of its own.
    FAboutButton = makeToolButton(x, QStringLiteral("About"), QStringLiteral("about"),
                                  languages.isEmpty() ? std::function<void()>([this] { miAboutClick(); }) : nullptr);
    FAboutButton->setObjectName(QStringLiteral("btnAbout"));
    if (!languages.isEmpty()) {
        // A drop-down button without a split part.
        fillLanguagesMenu();
        FAboutButton->setMenu(pmAbout);
    }
    // The language items are rebuilt by every switch.
    connect(pmAbout, &QMenu::aboutToShow, this, Guarded([this] { fillLanguagesMenu(); }));
    const QString videoPage = FLinks.VideoGuidesPage(ProductId());
    FVideoButton = makeToolButton(x, QStringLiteral("Video guides"), QStringLiteral("video"),
                                  [videoPage] { foundation::OpenURL(videoPage); });
    FVideoButton->setObjectName(QStringLiteral("btnVideoGuides"));
    const QString contactPage = FLinks.contact;
    FContactButton = makeToolButton(x, QStringLiteral("Contact"), QStringLiteral("contact"),
                                    [contactPage] { foundation::OpenURL(contactPage); });
    FContactButton->setObjectName(QStringLiteral("btnContact"));
    // The order is the left-to-right order in the bar. The captions are kept untranslated, so that
    // placeToolButtons can translate them anew after a language switch.
    FTools = {{FAboutButton, QStringLiteral("About")},
              {FVideoButton, QStringLiteral("Video guides")},
              {FContactButton, QStringLiteral("Contact")}};
    // A page that is not set is not offered.
    FVideoButton->setVisible(!videoPage.isEmpty());
    FContactButton->setVisible(!contactPage.isEmpty());
    // Must follow the setVisible calls, because hidden buttons take up no room in the placement.
    placeToolButtons();
    pnToolbar->installEventFilter(this);

    // The help module's menu is the tool bar's own; its shortcuts (F1 for
    // the help document) work anywhere in the window.
    if (QMenu* helpMenu = FHelp.HelpMenu()) {
        pnToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pnToolbar, &QWidget::customContextMenuRequested, this,
                Guarded([this, helpMenu](const QPoint& at) { helpMenu->popup(pnToolbar->mapToGlobal(at)); }));
        for (QAction* item : helpMenu->actions())
            if (!item->shortcut().isEmpty())
                addAction(item);
    }

    // Comes last because the pages it builds and the Execute it queues lead to PageChanged, which
    // needs the path label.
    FormCreate();
}

TVoCustomWizardForm::~TVoCustomWizardForm()
{
    // The subscription is tied to this object and must not outlive it, or a later message would
    // call into a destroyed window.
    if (foundation::IMessageBusEx* bus = foundation::programMessageBus())
        bus->Unsubscribe(static_cast<const void*>(this));
}

QPushButton* TVoCustomWizardForm::makeToolButton(int& x, const QString& caption, const QString& image,
                                                 std::function<void()> onClick)
{
    return TKavToolButton::Make(x, pnToolBtns, caption, ilToolBtn.icon(IndexOfName(ilToolBtn, image)),
                                std::move(onClick));
}

void TVoCustomWizardForm::fillLanguagesMenu()
{
    // The items belong to the help module; clearing only takes them off.
    miLanguages->clear();
    miLanguages->addActions(FHelp.LanguageItems());
}

// Measures the buttons at full width first, then drops their captions if the path would not fit
// beside them, and only then moves them. Sizes are given for 96 dpi and scaled: 20 stays 20 there
// and becomes 30 at 144 dpi.
void TVoCustomWizardForm::placeToolButtons()
{
    const int dpi = logicalDpiX();
    const auto scaled = [dpi](int value) { return value * dpi / 96; };
    // About is wider: by its drop-down mark when it has one, and always
    // with its caption.
    const auto place = [&](bool compact, bool apply) {
        int x = 2;
        for (const auto& [button, caption] : FTools) {
            if (button->isHidden())
                continue;
            QRect bounds = TKavToolButton::Geometry(x, dpi);
            const bool about = button == FAboutButton;
            if (compact)
                bounds.setWidth(bounds.height() + (about && button->menu() ? scaled(20) : 0));
            else if (about)
                bounds.setWidth(bounds.width() + scaled(20));
            if (apply)
                button->setGeometry(bounds);
            // QRect::right() is the last pixel inside, hence the 1. At 96 dpi a compact button at
            // 2 with width 40 ends at 41, and the next one starts at 48.
            x = compact ? bounds.right() + 1 + scaled(6) : TKavToolButton::NextLeft(x, dpi) + (about ? scaled(20) : 0);
        }
        return x + 8;
    };
    // A dry run: apply is false, so no button moves and only the needed width comes back.
    const int fullWidth = place(false, false);
    const int pathHeight = pnToolbar->height() - pnSpace->height();
    // In a bar 800 wide with 300 for the buttons, a path that prefers 520 exceeds the remaining
    // 500 and switches to compact.
    FCompactTools = FPathLabel->PreferredWidth(pathHeight) > pnToolbar->width() - fullWidth;
    const int iconSide = FCompactTools ? scaled(24) : style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, this);
    // In compact form the caption moves to the tool tip, so the button can still be identified.
    for (const auto& [button, caption] : FTools) {
        button->setText(FCompactTools ? QString() : Translate(caption));
        button->setToolTip(FCompactTools ? Translate(caption) : QString());
        button->setIconSize(QSize(iconSide, iconSide));
    }
    pnToolBtns->setFixedWidth(place(FCompactTools, true));
}

bool TVoCustomWizardForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the bar itself is watched. The width placeToolButtons gives pnToolBtns raises no event
    // here.
    if (watched == pnToolbar && event->type() == QEvent::Resize)
        placeToolButtons();
    return TMainWizardForm::eventFilter(watched, event);
}

void TVoCustomWizardForm::PageChanged()
{
    TMainWizardForm::PageChanged();
    TCommonWizardFrame* frame = CurrentFrame();
    if (!frame)
        return;
    // The steps of the path follow the pages in their order, the last step
    // standing for any page after it.
    int step = 0;
    // Headings are not counted: in the list heading, A, B, heading, C, the page C is step 2. A
    // node that is not in the list runs to the end and gives the number of pages, which the clamp
    // below turns into the last slice.
    for (int i = 0; i < PageBox()->Count() && PageBox()->Page(i) != frame->WizardNode(); ++i)
        if (!PageBox()->IsHeading(i))
            ++step;
    FPathLabel->setSelected(std::min(step, FPathLabel->SliceCount() - 1));
    TAnalytics& statistics = AnalyticsClient();
    if (statistics.Active())
        statistics.sendPageview(frame->FrameClass(), frame->WizardNode()
                                                         ? frame->WizardNode()->GetValues(QStringLiteral("caption"))
                                                         : QString());
}

void TVoCustomWizardForm::miAboutClick()
{
    FHelp.ShowAbout();
}

// The message only announces the switch: the new language is read from the default translation
// instance, which must already have changed. The arguments are merely passed on when the call is
// put off.
void TVoCustomWizardForm::LanguageChanged(foundation::IMessageBusEx* sender, const QString& subject,
                                          const QVariant& data)
{
    // Rebuilding the pages under a run would pull its page away: the switch
    // waits until the run has returned.
    if (auto* process = qobject_cast<TCommonWizardProcessFrame*>(CurrentFrame()); process && process->Busy()) {
        // Single shot, so the handler does not run again after later runs. Several switches during
        // one run each queue a call, and all of them read the language current at that time.
        connect(process, &TCommonWizardProcessFrame::processFinished, this,
                Guarded([this, sender, subject, data] { LanguageChanged(sender, subject, data); }),
                Qt::SingleShotConnection);
        return;
    }
    if (const foundation::IXMLIniPtr& desktop = Data().DesktopIni())
        StoreLanguage(*desktop, foundation::DefaultInstance());
    FLanguage = foundation::DefaultInstance().GetCurrentLanguage().left(2);
    RetranslateAll();
    // Also renews the button captions, which it translates itself.
    placeToolButtons();
    fillLanguagesMenu();
    setWindowTitle(ApplicationTitle());
    BuildFrameList();
}

// The base constructor has already built the pages, but Execute is still queued, so the name and
// icon set here are in place before the window is shown.
TVoTarvelWizardForm::TVoTarvelWizardForm(TProjectData& data, IHelpModule& help, TWebLinks links, QWidget* parent)
    : TVoCustomWizardForm(data, help, std::move(links), parent)
{
    setObjectName(QStringLiteral("VoTarvelWizardForm"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarvel.svg")));
}

// Blocks until the window ends. The options are not owned and must outlive the call. The result is
// false when the user closes the window without a completed conversion.
bool RunCommandLineWizard(TProjectData& data, IHelpModule& help, const TWebLinks& links,
                          options::TCustomProperties& options)
{
    TVoTarvelWizardForm wizard(data, help, links);
    // Execute reads Prop() when its queued call runs, so options handed over after construction
    // are still in time.
    wizard.UseOptions(options);
    QEventLoop loop;
    // Replaced before exec, which also delivers the queued Execute; ending the wizard then leaves
    // only this loop and not the application.
    wizard.OnEndProcess = [&loop] { loop.quit(); };
    loop.exec();
    return wizard.ConversionFinished();
}

}  // namespace app
