#pragma once
// The program's main window: the wizard over the options object saved in
// the user's desktop settings. Closing it (Cancel, the title bar, or Start
// on a finished conversion) saves the options under "Desktop\Properties"
// and ends the program with status 0. The branded form adds the interface
// language and the tool bar (About, Video guides, Contact).

#include "app/pathlabel/kav_path_label.h"
#include "app/projectdata/project_data.h"
#include "app/startup/help_module.h"
#include "app/startup/web_links.h"
#include "app/widgets/window_helpers.h"
#include "app/wizard/custom_wizard.h"
#include "foundation/bus/bus_interfaces.h"

#include <QMenu>
#include <QPushButton>

#include <functional>
#include <memory>

namespace app {

class TMainWizardForm : public TCustomWizard {
    Q_OBJECT
public:
    // data must outlive the window. The most derived class runs FormCreate
    // at the end of its construction.
    explicit TMainWizardForm(TProjectData& data, QWidget* parent = nullptr);
    ~TMainWizardForm() override;

    options::TCustomProperties* Prop() const { return FOptions ? FOptions : FProp.get(); }
    // Opens the window on these options (not owned; they outlive the
    // window) in place of those of the settings; called before the event
    // loop runs. The "wizard" key of the command line.
    void UseOptions(options::TCustomProperties& options) { FOptions = &options; }
    // A conversion of the window ran to its end (not cancelled).
    bool ConversionFinished() const;
    const foundation::TxmlNode* Root() const { return FRoot; }
    TProjectData& Data() const { return FData; }

    void bnFinishClick() override;
    void bnCancelClick() override;

    // What ends the program once the window is closed and the options are
    // saved; the application's event loop ends with status 0 unless set.
    std::function<void()> OnEndProcess;

protected:
    // Settings folder, options object from the settings, Build, and the
    // deferred Execute (run once the event loop has started).
    void FormCreate();
    void showEvent(QShowEvent* event) override;
    // Every way of closing the window ends here (the title bar's close and
    // Escape included).
    void reject() override;

private:
    // Saves the options under "Desktop\Properties" and flushes the file
    // (the one place the window writes settings), then ends the program.
    void finishWindow();

    TProjectData& FData;
    const foundation::TxmlNode* FRoot = nullptr;
    std::unique_ptr<options::TCustomProperties> FProp;
    options::TCustomProperties* FOptions = nullptr;
    bool FClosed = false;
};

class TVoCustomWizardForm : public TMainWizardForm {
    Q_OBJECT
public:
    TVoCustomWizardForm(TProjectData& data, IHelpModule& help, TWebLinks links, QWidget* parent = nullptr);
    ~TVoCustomWizardForm() override;

    QWidget* PathLabelHost() const { return FPathLabelHost; }
    TKavPathLabel* PathLabel() const { return FPathLabel; }
    QPushButton* AboutButton() const { return FAboutButton; }
    QPushButton* VideoButton() const { return FVideoButton; }
    QPushButton* ContactButton() const { return FContactButton; }
    QMenu* AboutMenu() const { return pmAbout; }
    // The help module's menu, opened from the tool bar; null when the help
    // module has none.
    QMenu* HelpMenu() const { return FHelp.HelpMenu(); }
    QWidget* ToolBar() const { return pnToolbar; }
    // Whether the tool buttons show only their pictures (the step path
    // needs their room).
    bool ToolButtonsCompact() const { return FCompactTools; }
    const QString& Language() const { return FLanguage; }

    // Subscriber of "language.change".
    void LanguageChanged(foundation::IMessageBusEx* sender, const QString& subject, const QVariant& data);

protected:
    // The path label follows the step; a page view is counted while the
    // statistics are on.
    void PageChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Places the shown tool buttons side by side, with their captions or,
    // where the step path would be cut off, with their pictures only.
    void placeToolButtons();
    // Lists the help module's current language items under Languages.
    void fillLanguagesMenu();
    QPushButton* makeToolButton(int& x, const QString& caption, const QString& image, std::function<void()> onClick);
    void miAboutClick();

    IHelpModule& FHelp;
    TWebLinks FLinks;
    QString FLanguage;
    QWidget* pnToolbar = nullptr;
    QWidget* pnToolBtns = nullptr;
    QWidget* pnSpace = nullptr;
    QWidget* FPathLabelHost = nullptr;
    TKavPathLabel* FPathLabel = nullptr;
    QMenu* pmAbout = nullptr;
    QMenu* miLanguages = nullptr;
    QPushButton* FAboutButton = nullptr;
    QPushButton* FVideoButton = nullptr;
    QPushButton* FContactButton = nullptr;
    // The tool buttons in their order, with their untranslated captions.
    QList<std::pair<QPushButton*, QString>> FTools;
    bool FCompactTools = false;
    TNamedImageList ilToolBtn;
};

// The main window of this program.
class TVoTarvelWizardForm final : public TVoCustomWizardForm {
    Q_OBJECT
public:
    TVoTarvelWizardForm(TProjectData& data, IHelpModule& help, TWebLinks links, QWidget* parent = nullptr);
};

// The wizard of the command line's "wizard" key: the main window on the
// command line's options, shown until it is closed (its closing saves the
// options as the window always does). True when its conversion finished.
bool RunCommandLineWizard(TProjectData& data, IHelpModule& help, const TWebLinks& links,
                          options::TCustomProperties& options);

}  // namespace app
