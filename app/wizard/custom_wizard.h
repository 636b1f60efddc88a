#pragma once
// The generic wizard window: it reads the "wizard" element of a scheme,
// lists the pages whose conditions hold in the step list on the left, shows
// one page frame at a time and drives Back, Next, Start and Cancel. Page
// frames are made on their first visit from the class registered under the
// page's scheme name and live as long as the wizard.

#include "app/wizard/wizard_box.h"
#include "app/wizard/wizard_frame.h"
#include "foundation/xml/xml_node.h"
#include "options/custom_properties.h"

#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>

#include <vector>

namespace app {

enum class TWizardButton { wbBack, wbNext, wbStart, wbCancel };

// The flat buttons of the wizard's bottom bar.
class TWizardFlatButton : public QPushButton {
    Q_OBJECT
public:
    TWizardFlatButton(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TCustomWizard : public QDialog {
    Q_OBJECT
public:
    // The colours of the bar and its buttons (as RGB).
    static QColor BottomColor() { return QColor(0x1B, 0x60, 0x93); }
    static QColor ButtonFrameColor() { return QColor(0x76, 0xA0, 0xBE); }

    // mainWindow: the program's main window, shown by Execute and left to the
    // event loop; otherwise Execute shows the wizard modally.
    explicit TCustomWizard(QWidget* parent = nullptr, bool mainWindow = false);
    ~TCustomWizard() override;

    // scheme: the scheme's root (not owned); extra: an optional second node
    // whose "caption" wins. Nothing happens without a root.
    void Build(const foundation::TxmlNode* scheme, const foundation::TxmlNode* extra = nullptr);
    // Sizes and shows the wizard for options (not owned; it must outlive
    // the wizard). A main window returns true at once; a modal wizard
    // returns true when it was finished with Start. False without a scheme.
    bool Execute(options::TCustomProperties* options);

    options::TCustomProperties* Properties() const { return FProperties; }
    const foundation::TxmlNode* SchemeRoot() const { return FSchemeRoot; }
    const foundation::TxmlNode* WizardRoot() const { return FWizardRoot; }
    bool IsMainWindow() const { return FMainWindow; }
    bool Executing() const { return FExecuting; }

    virtual bool CanChangePage(int oldIndex, int newIndex);
    virtual TCommonWizardFrame* CreatePageFrame(const foundation::TxmlNode& page);
    virtual void BeforePageChange() {}
    virtual void SetButtons();
    virtual const foundation::TxmlNode* NextPage() const;
    virtual void FillPageList();
    virtual QString WizardCaption() const;
    virtual QSize DesignClientSize() const { return QSize(800, 600); }
    virtual bool ShowWizardPage(const QString& pageClass);
    virtual bool CanStart();
    virtual void AfterExecute() {}
    virtual void PageChanged() {}

    void EnableButton(TWizardButton button, bool enable);
    // The active page's frame; null before the first page.
    TCommonWizardFrame* CurrentFrame() const;
    int IndexOfFrame(const TCommonWizardFrame* frame) const;
    const std::vector<TCommonWizardFrame*>& Frames() const { return FFrames; }
    TxWizardBox* PageBox() const { return FPageBox; }
    QPushButton* button(TWizardButton which) const;
    // Goes to the page of that scheme node, creating its frame when needed.
    void GoToPage(const foundation::TxmlNode* page);
    // The frame of that scheme node, created when it has none yet (null when
    // no frame class is registered for it).
    TCommonWizardFrame* FrameFor(const foundation::TxmlNode& page);
    // Saves the active page when the wizard executes.
    void SavePage();
    // The step panel's width for the screen's density.
    int LeftPanelWidth() const;

    // The active page runs work that the wizard must not leave.
    bool Busy() const;
    // Cancel (or, with closeAfter, the window's close) on a running page:
    // asks the run to stop and, for a close, closes once it returned. False
    // when no page runs.
    bool CancelBusyPage(bool closeAfter);

    void bnNextClick();
    void bnBackClick();
    virtual void bnFinishClick();
    virtual void bnCancelClick();

protected:
    // Where a derived window adds a bar above the pages.
    QWidget* topArea() const { return FTopArea; }
    void BuildFrameList();
    void FormResize();
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Retranslates the form's own texts and every frame's.
    void RetranslateAll();

    QWidget* pnBottom = nullptr;
    QWidget* pnButtons = nullptr;
    QWidget* pnLeft = nullptr;
    QPushButton* bnBack = nullptr;
    QPushButton* bnNext = nullptr;
    QPushButton* bnFinish = nullptr;
    QPushButton* bnCancel = nullptr;
    QPushButton* btnLoadProps = nullptr;
    QPushButton* btnManual = nullptr;
    QStackedWidget* pg = nullptr;

private:
    void PageBoxChange();
    void pgChange();
    void btnManualClick();
    void setActiveFrame(TCommonWizardFrame* frame);

    options::TCustomProperties* FProperties = nullptr;
    bool FExecuting = false;
    bool FMainWindow = false;
    TxWizardBox* FPageBox = nullptr;
    const foundation::TxmlNode* FSchemeRoot = nullptr;
    const foundation::TxmlNode* FWizardRoot = nullptr;
    const foundation::TxmlNode* FExtWizProp = nullptr;
    QString FOriginalCaption;
    QWidget* FTopArea = nullptr;
    std::vector<TCommonWizardFrame*> FFrames;
};

}  // namespace app
