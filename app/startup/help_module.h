#pragma once
// The help module the start-up creates before the application: the
// interface-language menu and the About command of the main window, and the
// About command of the command keys.

#include <QList>
#include <QString>

class QAction;
class QMenu;

namespace app {

class IHelpModule {
public:
    virtual ~IHelpModule() = default;
    // The language items for the main window's menu; empty while only one
    // language is installed.
    virtual QList<QAction*> LanguageItems() const = 0;
    // Rebuilds the language items after a switch.
    virtual void FillLangMenu() = 0;
    virtual void ShowAbout() = 0;
    virtual void Translate() = 0;
    // The Help menu the main window offers on its tool bar; none when null.
    virtual QMenu* HelpMenu() const { return nullptr; }
};

// The help module of this build: English only, About through AboutText.
class TStartupHelpModule final : public IHelpModule {
public:
    QList<QAction*> LanguageItems() const override { return {}; }
    void FillLangMenu() override {}
    // With a display the registered about box; without, AboutText on stdout.
    void ShowAbout() override;
    void Translate() override {}
};

// What the about box says: the title, the version and what the program does.
QString AboutText();

}  // namespace app
