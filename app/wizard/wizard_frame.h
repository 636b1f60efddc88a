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
    TCustomProperties* Properties() const;
    TCustomProperties* MainProperties() const { return Properties(); }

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

// The base of the conversion page, which runs the work of the wizard.
class TCommonWizardProcessFrame : public TCommonWizardFrame {
    Q_OBJECT
public:
    using TCommonWizardFrame::TCommonWizardFrame;
    virtual void Process() {}
    virtual void Cancel() {}
    virtual void Done() {}
    // The run has ended; Start then closes the wizard.
    virtual bool IsFinished() const { return false; }
};

}  // namespace app
