/*
 * Builds a fixed message dialog with two clickable labels and registers it with the GUI object
 * manager. Each label carries its address as a property, and one shared event filter reads it from
 * whichever label was clicked. The manager makes the dialog through the registered factory, so
 * registration has to come before the event is raised.
 */
#include "app/dialogs/mapi_not_installed_dialog.h"

#include "engine/converter/task_controller.h"
#include "foundation/process/process_helpers.h"

#include <QEvent>
#include <QSvgWidget>

namespace app {

namespace {

// The font and palette are changed as copies and set back, so only this label looks like a link.
// The property name must match the one LinkClick reads.
QLabel* linkLabel(const QString& text, const QString& url, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setUnderline(true);
    font.setPixelSize(11);
    label->setFont(font);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(blue);
    label->setProperty("tarvelLink", url);
    return label;
}

class LinkClick : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts on the release of any mouse button, since only the event type is tested. Returning
        // true keeps the release from the label; other events pass on.
        if (event->type() == QEvent::MouseButtonRelease) {
            foundation::OpenURL(watched->property("tarvelLink").toString());
            return true;
        }
        return false;
    }
};

}  // namespace

QString TMAPINotInstalledGUIDialog::StandaloneMAPIPage()
{
    return QStringLiteral("https://www.microsoft.com/download/details.aspx?id=42040");
}

QString TMAPINotInstalledGUIDialog::OutlookPage()
{
    return QStringLiteral("https://www.microsoft.com/microsoft-365/outlook");
}

TMAPINotInstalledGUIDialog::TMAPINotInstalledGUIDialog(QWidget* parent, foundation::ITimers* timers)
    : TCustomGUIDialog(parent, timers)
{
    setObjectName(QStringLiteral("MAPINotInstalledGUIDialog"));
    setWindowTitle(QStringLiteral("MAPI not installed"));
    // The controls stand at fixed coordinates without a layout, so the size must not change. The
    // text and the Close button both end at 365 (16 + 349 and 290 + 75), inside the 386.
    setFixedSize(386, 266);
    QFont dialogFont = font();
    dialogFont.setPixelSize(13);
    setFont(dialogFont);

    auto* picture = new QSvgWidget(QStringLiteral(":/icons/mapi.svg"), this);
    picture->setObjectName(QStringLiteral("img1"));
    picture->setGeometry(16, 16, 48, 48);

    auto* lbl1 = new QLabel(QStringLiteral("Outlook not installed"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    QFont title = lbl1->font();
    title.setBold(true);
    title.setPixelSize(16);
    lbl1->setFont(title);
    QPalette red = lbl1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lbl1->setPalette(red);
    lbl1->move(96, 32);
    // Without a layout the label has to take its size from the text itself, after the larger bold
    // font is set.
    lbl1->adjustSize();

    auto* lbl2 = new QLabel(QStringLiteral("To access PST (Personal Stoarge File) the Outlook or Standalone MAPI must "
                                           "be installed.\r\nNote, than we can work only with 32bit version of "
                                           "Outlook."),
                            this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setWordWrap(true);
    lbl2->setGeometry(16, 96, 349, 57);

    // The filter keeps no state of its own, so one serves both labels; as a child of the dialog it
    // is freed with it.
    auto* filter = new LinkClick(this);
    lblStandaloneMAPI = linkLabel(QStringLiteral("Standalone MAPI..."), StandaloneMAPIPage(), this);
    lblStandaloneMAPI->setObjectName(QStringLiteral("lblStandaloneMAPI"));
    lblStandaloneMAPI->move(16, 159);
    lblStandaloneMAPI->installEventFilter(filter);
    lblOutlook = linkLabel(QStringLiteral("Microsoft Outlook..."), OutlookPage(), this);
    lblOutlook->setObjectName(QStringLiteral("lblOutlook"));
    lblOutlook->move(16, 178);
    lblOutlook->installEventFilter(filter);

    // This button is not assigned to FCloseButton, so the base starts no countdown and the dialog
    // waits for the user.
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(290, 224, 75, 25);
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// The result of exec is dropped: the caller gets 1 however the dialog was closed.
int TMAPINotInstalledGUIDialog::DoExecute(engine::TCustomTask*, void*)
{
    exec();
    return 1;
}

void RegisterMAPINotInstalledDialog()
{
    // The factory makes a new dialog on each call, with no parent and the program's timers.
    engine::GUIObjectManager().RegisterGUI(engine::kGUIMapiNotInstalledEvent,
                                           [] { return std::make_unique<TMAPINotInstalledGUIDialog>(); });
}

}  // namespace app
