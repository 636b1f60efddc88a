#pragma once
// The base of every wizard page: a white header with the page's picture
// and description (and a video button when the scheme has a video for the
// page), the page's link to its wizard and to the options object, and the
// page protocol the wizard calls: Load when the page becomes active, Save
// before the user leaves it forward, CanNext and CanEnter to allow moving
// on. Pages put their controls into body().
//
// A page class registers under its scheme name at start-up:
//     RegisterWizardFrame<TSourceOSTFrame>("SourceOST");

#include "foundation/xml/xml_ini.h"
#include "foundation/xml/xml_node.h"
#include "options/custom_properties.h"

#include <QFrame>
#include <QLabel>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace app {

class TCustomWizard;
enum class TWizardButton;

class TCommonWizardFrame : public QFrame {
    Q_OBJECT
public:
    explicit TCommonWizardFrame(QWidget* parent = nullptr);

    // The wizard that shows the frame; set by the wizard when it creates it.
    virtual TCustomWizard* Wizard() const { return FWizard; }
    void setWizard(TCustomWizard* wizard) { FWizard = wizard; }
    // Runs at the end of creation, once the frame's controls exist.
    virtual void AfterCreate() {}
    // Options to controls, whenever the page becomes active; the wizard
    // wraps it in BeginUpdate/EndUpdate. The base runs the binding table.
    virtual void Load();
    // Controls to options, before the wizard leaves the page forward.
    virtual void Save();
    // Repaints the frame's labels.
    virtual void UpdateEx();
    // Focuses the first control in tab order.
    virtual void SelectFirstControl();
    virtual bool CanNext() { return true; }
    virtual bool CanEnter() { return true; }
    // While true the wizard keeps the page: the step list, Back, Next, Start,
    // the language switch and closing the window all wait for it.
    virtual bool Busy() const { return false; }
    // Header picture and video button; once after creation.
    virtual void Prepare();
    // The frame's texts in the current interface language.
    virtual void Translate();

    void EnableButton(TWizardButton button, bool enable);
    // Next and Start together.
    void EnableOK(bool enable);
    // The wizard recomputes its buttons.
    void SetButtons();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { --FUpdateCount; }
    bool InUpdate() const { return FUpdateCount > 0; }

    // The page's element in the scheme; set by the wizard.
    const foundation::TxmlNode* WizardNode() const { return FWizardNode; }
    void setWizardNode(const foundation::TxmlNode* node) { FWizardNode = node; }
    // The scheme's "class" of the page; empty without a node.
    QString FrameClass() const;
    // The page's "image", else its class: the base name of the header picture.
    QString ImageName() const;
    // The position of the frame among the wizard's pages; -1 when it has none.
    int GetIndex() const;
    // The wizard's options object; null before the wizard executes.
    options::TCustomProperties* Properties() const;
    options::TCustomProperties* MainProperties() const { return Properties(); }

    // The binding table (see control_binding.h); empty unless a page adds
    // entries.
    QStringList& Controls() { return FControls; }
    // Where the page puts its controls, under the header.
    QWidget* body() const { return FBody; }
    QLabel* description() const { return Label1; }
    QWidget* header() const { return Panel1; }
    QToolButton* videoButton() const { return miVideo; }

protected:
    // The header description; "Description" until a page sets its own.
    void setDescription(const QString& text);

private:
    void miVideoClick();

    TCustomWizard* FWizard = nullptr;
    const foundation::TxmlNode* FWizardNode = nullptr;
    QStringList FControls;
    int FUpdateCount = 0;
    QWidget* Panel1 = nullptr;
    QWidget* Image = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* miVideo = nullptr;
    QWidget* FBody = nullptr;
};

// The base of a page that runs the wizard's work when it is entered: it
// keeps a snapshot of the options taken on entering and puts it back once
// the run has returned, whichever way it ended; while the run goes on the
// page is busy and the wizard refuses to leave it or to close under it.
class TCommonWizardProcessFrame : public TCommonWizardFrame {
    Q_OBJECT
public:
    using TCommonWizardFrame::TCommonWizardFrame;
    ~TCommonWizardProcessFrame() override;

    // Asks the running work to stop; it returns at its next turn.
    virtual void CancelProcess() {}
    // Runs the work; returns when it ended or was cancelled.
    virtual void Process() {}
    // The final message of a run.
    virtual void ProcessDone(bool canceled);
    // Shows why nothing can start: the page was reached (with Next) while
    // the choices allow no run.
    virtual void ShowNothingToStart() {}
    // The run has ended (or never began); Start then closes the wizard.
    virtual bool IsFinished() const { return !FProcessing; }
    bool Busy() const override { return FProcessing || FStartPending; }

    // Disables Start, snapshots the options and starts the run once the
    // page has been painted.
    void Load() override;
    bool CanEnter() override;

    // The wizard's Cancel during a run: only asks the work to stop.
    void CancelClick();
    // Closing the window during a run: cancel, and close once it returned.
    void CloseAfterRun()
    {
        FCloseAfterRun = true;
        CancelClick();
    }
    bool Canceled() const { return FCancel; }
    // The run has returned at least once.
    bool Ran() const { return FRan; }

signals:
    void processFinished(bool canceled);

protected:
    void StartProcess();
    void RestoreProperties();

private:
    bool FProcessing = false;
    bool FStartPending = false;
    bool FCancel = false;
    bool FCloseAfterRun = false;
    bool FRan = false;
    foundation::IXMLIniPtr FPropertyIni;
};

}  // namespace app
