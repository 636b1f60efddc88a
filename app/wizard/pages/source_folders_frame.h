#pragma once
// The page that shows the OST's folder tree with a check box and the
// message count on every folder ("SourceFolders"); leaving it forward puts
// the checked folders into the options' list. The OST opens in the
// background while the wait frame shows; Next stays off until the tree is
// there, and leaving the page (Back, Cancel, closing) cancels the open.

#include "app/wizard/pages/ost_wait_frame.h"
#include "app/wizard/pages/tarvel_wizard_frame.h"

#include <QLabel>
#include <QTreeWidget>

namespace engine {
class TPSTFolder;
}

namespace app {

class TTarvelSourceFoldersWizardFrame : public TTarvelCommonWizardFrame {
    Q_OBJECT
public:
    explicit TTarvelSourceFoldersWizardFrame(QWidget* parent = nullptr);

    void Load() override;
    void Save() override;
    bool CanNext() override;

    // Null until the first tree is built.
    QTreeWidget* Tree() const { return FTree; }
    // Present only while the OST opens.
    TOSTWaitFrame* WaitFrame() const { return FWaitFrame; }
    // The whole reason a store cannot be read; null for a readable one.
    QLabel* ErrorText() const { return FErrorText; }
    bool Opening() const { return FWaitFrame != nullptr; }

signals:
    // The tree (or its error line) is shown.
    void treeBuilt();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void OpenOST();
    void BuildTree();
    void addFolder(QTreeWidgetItem* parent, engine::TPSTFolder& folder);
    void removeWaitFrame();

    QLabel* lblFolders;
    QWidget* pnView;
    QTreeWidget* FTree = nullptr;
    QLabel* FErrorText = nullptr;
    TOSTWaitFrame* FWaitFrame = nullptr;
    QMetaObject::Connection m_loaded;
    QMetaObject::Connection m_aborted;
};

// A message count as the folder list shows it: thousands separators of the
// user's locale, no decimals.
QString MessageCountText(int count);

}  // namespace app
