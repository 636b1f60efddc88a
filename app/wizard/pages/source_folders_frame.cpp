#include "app/wizard/pages/source_folders_frame.h"

#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "app/wizard/custom_wizard.h"
#include "engine/options/folder_path.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"

#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kFolderRole = Qt::UserRole + 1;

engine::TPSTFolder* folderOf(const QTreeWidgetItem* item)
{
    return static_cast<engine::TPSTFolder*>(item->data(0, kFolderRole).value<void*>());
}

}  // namespace

QString MessageCountText(int count)
{
    return QLocale().toString(count);
}

TTarvelSourceFoldersWizardFrame::TTarvelSourceFoldersWizardFrame(QWidget* parent) : TTarvelCommonWizardFrame(parent)
{
    setDescription(QStringLiteral("Select folders to convert"));
    lblFolders = new QLabel(QStringLiteral("Source folders"), body());
    lblFolders->setObjectName(QStringLiteral("lblFolders"));
    pnView = new QWidget(body());
    pnView->setObjectName(QStringLiteral("pnView"));
    auto* view = new QVBoxLayout(pnView);
    view->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(lblFolders);
    layout->addWidget(pnView, 1);
}

void TTarvelSourceFoldersWizardFrame::Load()
{
    TTarvelCommonWizardFrame::Load();
    if (!Properties().IsOSTLoaded() && !FWaitFrame)
        OpenOST();
    else if (!FTree && !FWaitFrame)
        BuildTree();
}

bool TTarvelSourceFoldersWizardFrame::CanNext()
{
    return !FWaitFrame;
}

void TTarvelSourceFoldersWizardFrame::OpenOST()
{
    delete FTree;
    FTree = nullptr;
    delete FErrorText;
    FErrorText = nullptr;
    FWaitFrame = new TOSTWaitFrame(pnView);
    pnView->layout()->addWidget(FWaitFrame);
    engine::TTarvelProperties& options = Properties();
    // The open delivers through these signals; the page never waits in a loop.
    m_loaded = connect(&options, &engine::TTarvelProperties::OSTLoaded, this, Guarded([this] { BuildTree(); }));
    m_aborted = connect(&options, &engine::TTarvelProperties::OSTLoadAborted, this, Guarded([this] { BuildTree(); }));
    options.LoadOST();
    if (options.IsOSTLoaded())
        BuildTree();
    else
        SetButtons();
}

void TTarvelSourceFoldersWizardFrame::removeWaitFrame()
{
    disconnect(m_loaded);
    disconnect(m_aborted);
    delete FWaitFrame;
    FWaitFrame = nullptr;
}

void TTarvelSourceFoldersWizardFrame::hideEvent(QHideEvent* event)
{
    TTarvelCommonWizardFrame::hideEvent(event);
    if (FWaitFrame) {
        // Left while the file opens: the open is given up, and the next
        // visit starts it again.
        removeWaitFrame();
        Properties().CancelLoadOST();
    }
}

void TTarvelSourceFoldersWizardFrame::BuildTree()
{
    removeWaitFrame();
    delete FTree;
    FTree = new QTreeWidget(pnView);
    FTree->setObjectName(QStringLiteral("FTree"));
    FTree->setColumnCount(2);
    FTree->setHeaderLabels({app::Translate(QStringLiteral("Folder")), app::Translate(QStringLiteral("Messages"))});
    FTree->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    FTree->header()->setStretchLastSection(false);
    FTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FTree->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    FTree->setAlternatingRowColors(false);
    pnView->layout()->addWidget(FTree);
    // Shown now, not once the event loop runs: the focus goes to it below.
    FTree->show();

    engine::TTarvelProperties& options = Properties();
    engine::TPSTFile* ost = options.OST();
    engine::TPSTRootFolder* root = ost ? ost->Root() : nullptr;
    auto* error = dynamic_cast<engine::TPSTErrorRootFolder*>(root);
    delete FErrorText;
    FErrorText = nullptr;
    if (error) {
        // The store's own line, checked like any other; its text is the
        // reason, which a tree column cuts off, so it stands whole below.
        addFolder(nullptr, *root);
        QTreeWidgetItem* line = FTree->topLevelItem(0);
        line->setText(0, error->Error());
        line->setToolTip(0, error->Error());
        line->setForeground(0, Qt::red);
        FErrorText = new QLabel(error->Error(), pnView);
        FErrorText->setObjectName(QStringLiteral("lblError"));
        FErrorText->setWordWrap(true);
        FErrorText->setTextFormat(Qt::PlainText);
        FErrorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette red = FErrorText->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        FErrorText->setPalette(red);
        pnView->layout()->addWidget(FErrorText);
        FErrorText->show();
    } else if (root) {
        addFolder(nullptr, *root);
        FTree->expandAll();
    } else {
        // No check box: nothing of it can be chosen, and Start stays refused.
        auto* line = new QTreeWidgetItem(FTree);
        line->setText(0, app::Translate(QStringLiteral("<Error opening ost file>")));
        line->setForeground(0, Qt::red);
        line->setFlags(Qt::ItemIsEnabled);
    }
    FTree->setColumnWidth(1, std::max(80, FTree->viewport()->width() / 4));
    SetButtons();
    // The tree comes after the page took the focus: it is the page's first
    // control, so Return and the arrows work on it, not on Cancel.
    if (Wizard() && Wizard()->CurrentFrame() == this)
        SelectFirstControl();
    emit treeBuilt();
}

void TTarvelSourceFoldersWizardFrame::addFolder(QTreeWidgetItem* parent, engine::TPSTFolder& folder)
{
    auto* line = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
    const QString name = folder.Name();
    line->setText(0, name.isEmpty() ? QStringLiteral("Outlook") : name);
    line->setText(1, MessageCountText(folder.ItemCount()));
    line->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    line->setData(0, kFolderRole, QVariant::fromValue<void*>(&folder));
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    line->setCheckState(0, Qt::Checked);
    const int count = folder.FolderCount();
    for (int i = 0; i < count; ++i)
        if (engine::TPSTFolder* sub = folder.GetFolder(i))
            addFolder(line, *sub);
}

void TTarvelSourceFoldersWizardFrame::Save()
{
    TTarvelCommonWizardFrame::Save();
    foundation::TFileList& list = Properties().List();
    list.Clear();
    if (!FTree)
        return;
    for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
        QTreeWidgetItem* line = *it;
        engine::TPSTFolder* folder = folderOf(line);
        if (!folder || line->checkState(0) != Qt::Checked)
            continue;
        // Each name followed by "\\", the store's own name first; the
        // converter takes that first level as the PST's own top.
        if (dynamic_cast<engine::TPSTErrorRootFolder*>(folder))
            continue;  // nothing of it can be read: Start stays refused
        QString path;
        for (const QTreeWidgetItem* up = line; up; up = up->parent())
            path.prepend(folderOf(up)->Name() + QLatin1Char('\\'));
        const int n = list.Add(folder->Name());
        list.SetInfo(n, engine::kPSTFolderInfo, folder);
        list.SetInfo(n, engine::kFolderPathInfo, engine::NewFolderPath(path));
    }
}

}  // namespace app
