#include "app/wizard/main_wizard_form.h"

#include "app/pathlabel/kav_tool_button.h"
#include "app/startup/product.h"
#include "app/statistics/analytics_client.h"
#include "app/widgets/translation.h"
#include "app/wizard/interface_language.h"
#include "foundation/process/process_helpers.h"
#include "foundation/xml/xml_ini_store.h"
#include "options/properties_class.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

TMainWizardForm::TMainWizardForm(TProjectData& data, QWidget* parent)
    : TCustomWizard(parent, true), FData(data)
{
    setObjectName(QStringLiteral("MainWizardForm"));
    // Sizeable border with the system menu and the minimise button only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    OnEndProcess = [] { QCoreApplication::exit(0); };
}

TMainWizardForm::~TMainWizardForm() = default;

void TMainWizardForm::FormCreate()
{
    RetranslateAll();
    setWindowTitle(ApplicationTitle());
    QDir().mkpath(FData.settingsFolder());
    FRoot = FData.SchemeXML();
    if (PropertiesClass())
        FProp = PropertiesClass()(nullptr);
    const foundation::IXMLIniPtr& desktop = FData.DesktopIni();
    bool found = false;
    if (FProp && desktop && desktop->OpenKey(QStringLiteral("Desktop\\Properties"), false, found) && found)
        FProp->LoadFromIni(*desktop);
    Build(FRoot);
    // Executing once the event loop runs lets the window finish its creation.
    QMetaObject::invokeMethod(
        this, [this] { Execute(FProp.get()); }, Qt::QueuedConnection);
}

void TMainWizardForm::showEvent(QShowEvent* event)
{
    TCustomWizard::showEvent(event);
    // The border cannot be dragged: the size Execute set stays.
    setFixedSize(size());
}

void TMainWizardForm::bnFinishClick()
{
    if (Busy())
        return;
    auto* process = qobject_cast<TCommonWizardProcessFrame*>(CurrentFrame());
    if (process && process->IsFinished()) {
        finishWindow();
        return;
    }
    SavePage();
    setResult(0);
    if (!CanStart()) {
        bnFinish->setEnabled(false);
        return;
    }
    const int last = PageBox()->Count() - 1;
    PageBox()->SetPageIndex(last);
    GoToPage(PageBox()->Page(last));
}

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

void TMainWizardForm::finishWindow()
{
    if (FClosed)
        return;
    FClosed = true;
    const foundation::IXMLIniPtr& desktop = FData.DesktopIni();
    bool opened = false;
    if (FProp && desktop && desktop->OpenKey(QStringLiteral("Desktop\\Properties"), true, opened) && opened) {
        FProp->SaveToIni(*desktop);
        bool written = false;
        (void)desktop->Flush(written);
    }
    hide();
    if (OnEndProcess)
        OnEndProcess();
}

TVoCustomWizardForm::TVoCustomWizardForm(TProjectData& data, IHelpModule& help, TWebLinks links, QWidget* parent)
    : TMainWizardForm(data, parent), FHelp(help), FLinks(std::move(links))
{
    foundation::IXMLIniPtr registry;
    if (QFileInfo::exists(data.registryFileName())) {
        try {
            registry = foundation::TXMLIni::Create(data.registryFileName());
        } catch (const std::exception&) {
            // An unreadable registry: the next source of the language.
        }
    }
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
    auto* pnSpace = new QWidget(pnToolbar);
    pnSpace->setObjectName(QStringLiteral("pnSpace"));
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
    CreateMenuItem(pmAbout, QStringLiteral("About"), [this] { miAboutClick(); }, {}, QStringLiteral("miAboutShow"));

    int x = 2;
    const QList<QAction*> languages = FHelp.LanguageItems();
    FAboutButton = makeToolButton(x, QStringLiteral("About"), QStringLiteral("about"),
                                  languages.isEmpty() ? std::function<void()>([this] { miAboutClick(); }) : nullptr);
    FAboutButton->setObjectName(QStringLiteral("btnAbout"));
    const int wider = 20 * logicalDpiX() / 96;
    FAboutButton->resize(FAboutButton->width() + wider, FAboutButton->height());
    x += wider;
    if (!languages.isEmpty()) {
        // A drop-down button without a split part.
        miLanguages->addActions(languages);
        FAboutButton->setMenu(pmAbout);
    }
    const QString videoPage = FLinks.VideoGuidesPage(ProductId());
    FVideoButton = makeToolButton(x, QStringLiteral("Video guides"), QStringLiteral("video"),
                                  [videoPage] { foundation::OpenURL(videoPage); });
    FVideoButton->setObjectName(QStringLiteral("btnVideoGuides"));
    const QString contactPage = FLinks.contact;
    FContactButton = makeToolButton(x, QStringLiteral("Contact"), QStringLiteral("contact"),
                                    [contactPage] { foundation::OpenURL(contactPage); });
    FContactButton->setObjectName(QStringLiteral("btnContact"));
    // A page that is not set is not offered.
    if (videoPage.isEmpty()) {
        FVideoButton->hide();
        FContactButton->move(FVideoButton->pos());
        x -= 126;
    }
    if (contactPage.isEmpty()) {
        FContactButton->hide();
        x -= 126;
    }
    pnToolBtns->setFixedWidth(x + 8);

    FormCreate();
}

TVoCustomWizardForm::~TVoCustomWizardForm()
{
    if (foundation::IMessageBusEx* bus = foundation::programMessageBus())
        bus->Unsubscribe(static_cast<const void*>(this));
}

QPushButton* TVoCustomWizardForm::makeToolButton(int& x, const QString& caption, const QString& image,
                                                 std::function<void()> onClick)
{
    return TKavToolButton::Make(x, pnToolBtns, caption, ilToolBtn.icon(IndexOfName(ilToolBtn, image)),
                                std::move(onClick));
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
    for (int i = 0; i < PageBox()->Count() && PageBox()->Page(i) != frame->WizardNode(); ++i)
        if (!PageBox()->IsHeading(i))
            ++step;
    FPathLabel->setSelected(std::min(step, FPathLabel->SliceCount() - 1));
    TAnalytics& statistics = AnalyticsClient();
    if (statistics.Active())
        statistics.sendPageview(frame->FrameClass(),
                                frame->WizardNode() ? frame->WizardNode()->GetValues(QStringLiteral("caption")) : QString());
}

void TVoCustomWizardForm::miAboutClick()
{
    FHelp.ShowAbout();
}

void TVoCustomWizardForm::LanguageChanged(foundation::IMessageBusEx* sender, const QString& subject,
                                          const QVariant& data)
{
    // Rebuilding the pages under a run would pull its page away: the switch
    // waits until the run has returned.
    if (auto* process = qobject_cast<TCommonWizardProcessFrame*>(CurrentFrame()); process && process->Busy()) {
        connect(process, &TCommonWizardProcessFrame::processFinished, this,
                [this, sender, subject, data] { LanguageChanged(sender, subject, data); },
                Qt::SingleShotConnection);
        return;
    }
    if (const foundation::IXMLIniPtr& desktop = Data().DesktopIni())
        StoreLanguage(*desktop, foundation::DefaultInstance());
    FLanguage = foundation::DefaultInstance().GetCurrentLanguage().left(2);
    RetranslateAll();
    setWindowTitle(ApplicationTitle());
    BuildFrameList();
}

TVoTarvelWizardForm::TVoTarvelWizardForm(TProjectData& data, IHelpModule& help, TWebLinks links, QWidget* parent)
    : TVoCustomWizardForm(data, help, std::move(links), parent)
{
    setObjectName(QStringLiteral("VoTarvelWizardForm"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarvel.svg")));
}

}  // namespace app
