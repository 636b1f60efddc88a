#pragma once
// The help module: the Help menu of the main window (the help document, the
// interface-language submenu, the maker's pages, About). It lives for the
// whole run; switching the language here is announced on the program-wide
// message bus as "language.change".

#include "app/startup/help_module.h"
#include "app/startup/web_links.h"
#include "foundation/language/gettext_instance.h"
#include "foundation/language/language_list.h"

#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;

namespace app {

// Where the help module finds its documents and pages.
struct TDataModuleHelpSetup {
    QString programFolder;  // where the help documents are; the program's when empty
    QString productId = QStringLiteral("TarvelConverter");
    TWebLinks links = ProgramWebLinks();
    // The translation the interface uses; the program's when null.
    foundation::TGnuGettextInstance* gettext = nullptr;
    // Opens a help document with the desktop's program for it;
    // foundation::ShellOpen (xdg-open) when not set.
    std::function<void(const QString& file)> openDocument = nullptr;
};

class TDataModuleHelp : public QObject, public IHelpModule {
    Q_OBJECT
public:
    using TSetup = TDataModuleHelpSetup;

    // Becomes the program's help module (DataModuleHelp) while it lives.
    explicit TDataModuleHelp(TSetup setup = {}, QObject* parent = nullptr);
    ~TDataModuleHelp() override;

    static TDataModuleHelp* DataModuleHelp();

    QMenu* pmHelp() const { return m_pmHelp.get(); }
    QMenu* HelpMenu() const override { return pmHelp(); }
    QAction* miHelp() const { return m_miHelp; }
    QMenu* miLang() const { return m_miLang; }
    QAction* miWriteUs() const { return m_miWriteUs; }
    QAction* miWebSite() const { return m_miWebSite; }
    QAction* miAbout() const { return m_miAbout; }

    // The items of the Language submenu; empty while it is hidden.
    QList<QAction*> LanguageItems() const override;
    // Rebuilds the Language submenu from the installed catalogues.
    void FillLangMenu() override;
    // Switches the interface language; publishes "language.change" once
    // when it changed.
    void SetLanguage(const QString& code);
    // The maker's pages the menu offers (those with an address).
    void SetLinks(TWebLinks links);
    // Runs the registered about box.
    void ShowAbout() override;
    // The web page with its fall-backs (desktop handler, browser, message).
    void OpenLink(const QString& url);
    // Sets the menu texts in the current language.
    void Retranslate();
    void Translate() override { Retranslate(); }

private:
    void miHelpClick();
    QString helpFile(const QString& extension) const;

    TSetup m_setup;
    foundation::TGnuGettextInstance& m_gettext;
    foundation::TGTLanguageList m_languages;
    std::unique_ptr<QMenu> m_pmHelp;
    QAction* m_miHelp = nullptr;
    QMenu* m_miLang = nullptr;
    QActionGroup* m_langGroup = nullptr;
    QAction* m_miVideoTutorial = nullptr;
    QAction* m_miWriteUs = nullptr;
    QAction* m_miWebSite = nullptr;
    QAction* m_miFaceBook = nullptr;
    QAction* m_miCmdParams = nullptr;
    QAction* m_miAbout = nullptr;
};

}  // namespace app
