/*
 * Builds the Help menu and carries out its items: the help document, the web links, the language
 * choice and the About form. The constructor creates the items without captions, then SetLinks
 * hides links without an address and Retranslate fills in the texts. The language submenu stays
 * hidden until FillLangMenu is called, which loads the languages and makes one checkable item for
 * each. Choosing one leads to SetLanguage, which switches the translation, refreshes captions and
 * submenu and then tells the rest of the program over the message bus.
 */
#include "app/help/data_module_help.h"

#include "app/widgets/guarded_handler.h"
#include "app/widgets/window_helpers.h"
#include "foundation/bus/bus_interfaces.h"
#include "foundation/files/path_text.h"
#include "foundation/process/process_helpers.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>

namespace app {

namespace {

// The module that DataModuleHelp returns: the one constructed last, or null. It is a plain pointer
// and owns nothing.
TDataModuleHelp*& current()
{
    static TDataModuleHelp* module = nullptr;
    return module;
}

// The caption stays empty here; Retranslate sets it, at the start and after each change of
// language.
QAction* addItem(QMenu& menu, const QString& name, const QString& icon = {})
{
    auto* action = menu.addAction(QString());
    action->setObjectName(name);
    if (!icon.isEmpty())
        action->setIcon(QIcon(QStringLiteral(":/icons/") + icon));
    return action;
}

// The flag of a language code; none for a code without one.
QIcon flagOf(const QString& code)
{
    const QString name = QStringLiteral(":/flags/") + code + QStringLiteral(".svg");
    return QFileInfo::exists(name) ? QIcon(name) : QIcon();
}

}  // namespace

// The initialisers read m_setup and not the setup argument, which has been moved from by then.
// Without a translator in the setup the default instance is used.
TDataModuleHelp::TDataModuleHelp(TSetup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)),
      m_gettext(m_setup.gettext ? *m_setup.gettext : foundation::DefaultInstance()), m_languages(m_gettext),
      m_pmHelp(std::make_unique<QMenu>())
{
    setObjectName(QStringLiteral("DataModuleHelp"));
    current() = this;
    if (m_setup.programFolder.isEmpty())
        m_setup.programFolder = QCoreApplication::applicationDirPath();

    QMenu& menu = *m_pmHelp;
    menu.setObjectName(QStringLiteral("pmHelp"));
    m_miHelp = addItem(menu, QStringLiteral("miHelp"), QStringLiteral("help.svg"));
    m_miHelp->setShortcut(Qt::Key_F1);
    connect(m_miHelp, &QAction::triggered, this, Guarded([this] { miHelpClick(); }));
    m_miLang = menu.addMenu(QString());
    m_miLang->setObjectName(QStringLiteral("miLang"));
    // Hidden until FillLangMenu finds more than one language to choose from.
    m_miLang->menuAction()->setVisible(false);
    menu.addSeparator();
    menu.addSeparator();
    m_miVideoTutorial = addItem(menu, QStringLiteral("miVideoTutorial"), QStringLiteral("video.svg"));
    m_miVideoTutorial->setVisible(false);
    m_miWriteUs = addItem(menu, QStringLiteral("miWriteUs"), QStringLiteral("contact.svg"));
    connect(m_miWriteUs, &QAction::triggered, this, Guarded([this] { OpenLink(m_setup.links.contact); }));
    m_miWebSite = addItem(menu, QStringLiteral("miWebSite"), QStringLiteral("website.svg"));
    connect(m_miWebSite, &QAction::triggered, this, Guarded([this] { OpenLink(m_setup.links.webSite); }));
    m_miFaceBook = addItem(menu, QStringLiteral("miFaceBook"));
    m_miFaceBook->setVisible(false);
    menu.addSeparator();
    m_miCmdParams = addItem(menu, QStringLiteral("miCmdParams"), QStringLiteral("cmdparams.svg"));
    m_miCmdParams->setVisible(false);
    m_miAbout = addItem(menu, QStringLiteral("miAbout"), QStringLiteral("about.svg"));
    connect(m_miAbout, &QAction::triggered, this, Guarded([this] { ShowAbout(); }));

    // The help document is looked for as a CHM first, then a PDF; either
    // shows the item.
    const bool haveHelp = QFileInfo::exists(helpFile(QStringLiteral(".chm"))) ||
                          QFileInfo::exists(helpFile(QStringLiteral(".pdf")));
    m_miHelp->setVisible(haveHelp);
    m_miHelp->setEnabled(haveHelp);
    // SetLinks takes its argument by value, so handing it the module's own links is fine: it moves
    // a copy back.
    SetLinks(m_setup.links);
    // Must come after all the items exist, as it sets the text of each one.
    Retranslate();
}

void TDataModuleHelp::SetLinks(TWebLinks links)
{
    m_setup.links = std::move(links);
    // Pages without an address are not offered.
    m_miWriteUs->setVisible(!m_setup.links.contact.isEmpty());
    m_miWebSite->setVisible(!m_setup.links.webSite.isEmpty());
}

TDataModuleHelp::~TDataModuleHelp()
{
    // A module built later may have taken the place already; its entry must not be cleared.
    if (current() == this)
        current() = nullptr;
}

TDataModuleHelp* TDataModuleHelp::DataModuleHelp()
{
    return current();
}

// The document lies in the program folder and is named after the product: productId "abc" with
// ".pdf" gives "abc.pdf".
QString TDataModuleHelp::helpFile(const QString& extension) const
{
    return foundation::AddTrailingDelimiter(m_setup.programFolder) + m_setup.productId + extension;
}

// Looks each caption up again from its English source text, so it can run any number of times. The
// language items are not touched here; FillLangMenu rebuilds those.
void TDataModuleHelp::Retranslate()
{
    auto text = [this](const char* source) { return m_gettext.gettext(QString::fromUtf8(source)); };
    m_pmHelp->setTitle(text("Help"));
    m_miHelp->setText(text("Help"));
    m_miLang->setTitle(text("Language"));
    m_miVideoTutorial->setText(text("Video tutorial"));
    m_miWriteUs->setText(text("Contact Us"));
    m_miWebSite->setText(text("Web Site"));
    m_miFaceBook->setText(text("Find us on Facebook"));
    m_miCmdParams->setText(text("Command Line Params"));
    m_miAbout->setText(text("About"));
}

// The files are looked for again at the click; if both have gone since the start, nothing happens.
void TDataModuleHelp::miHelpClick()
{
    // The PDF wins when both documents are there.
    for (const QString& extension : {QStringLiteral(".pdf"), QStringLiteral(".chm")}) {
        const QString file = helpFile(extension);
        if (QFileInfo::exists(file)) {
            if (m_setup.openDocument)
                m_setup.openDocument(file);
            else
                foundation::ShellOpen(file);
            return;
        }
    }
}

// Rebuilds the language submenu from scratch, so it can be called again after each switch.
void TDataModuleHelp::FillLangMenu()
{
    // The captions' catalogues hold the same texts for every interface
    // language: one file each beside the language folders.
    m_gettext.bindtextdomainToFile(QStringLiteral("langcode"),
                                   m_gettext.localeFolder() + QStringLiteral("languagecodes.mo"));
    m_gettext.bindtextdomainToFile(QStringLiteral("languages"),
                                   m_gettext.localeFolder() + QStringLiteral("languages.mo"));
    m_languages.LoadLanguages();
    struct Entry {
        QString name;
        QString code;
        int index;
    };
    QList<Entry> entries;
    for (int i = 0; i < m_languages.Count(); ++i)
        entries.append({m_languages.name(i), m_languages.code(i), i});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // English comes first, the rest by name in the collator's order, without regard to case.
    // Deutsch, English, Français thus become English, Deutsch, Français. Equal names keep the
    // order in which they were loaded.
    std::stable_sort(entries.begin(), entries.end(), [&collator](const Entry& a, const Entry& b) {
        const bool aEnglish = a.code == u"en";
        const bool bEnglish = b.code == u"en";
        if (aEnglish != bEnglish)
            return aEnglish;
        return collator.compare(a.name, b.name) < 0;
    });

    m_miLang->clear();
    delete m_langGroup;
    m_langGroup = new QActionGroup(m_miLang);
    m_langGroup->setExclusive(true);
    // Only the first two letters are compared with the entries: "de_AT" selects "de".
    const QString currentCode = m_gettext.GetCurrentLanguage().left(2);
    bool checked = false;
    for (const Entry& entry : entries) {
        // Two lookups make the second half of the caption: "langcode" turns the code into a text,
        // and "languages" translates that text.
        const QString code = m_gettext.dgettext(QStringLiteral("langcode"), entry.code);
        QAction* item = m_miLang->addAction(entry.name + QStringLiteral(" / ") +
                                            m_gettext.dgettext(QStringLiteral("languages"), code));
        item->setObjectName(QStringLiteral("mi") + entry.code);
        item->setCheckable(true);
        // The index in m_languages, which after sorting is no longer the item's place in the menu.
        item->setData(entry.index);
        item->setIcon(flagOf(entry.code));
        m_langGroup->addAction(item);
        if (entry.code == currentCode) {
            item->setChecked(true);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            checked = true;
        }
        // Switching rebuilds this menu, item included: not while the item
        // is still delivering its click.
        const QString itemCode = entry.code;
        // The code is captured as a copy because the entries are gone when the click comes. With
        // this module as the context, a queued switch is dropped if the module is destroyed first.
        connect(item, &QAction::triggered, this, [this, itemCode] {
            QMetaObject::invokeMethod(this, Guarded([this, itemCode] { SetLanguage(itemCode); }), Qt::QueuedConnection);
        });
    }
    // When no entry matches the current language, the first one gets the mark, though not the bold
    // font. setChecked does not emit triggered, so this switches nothing.
    if (!checked && !m_miLang->actions().isEmpty())
        m_miLang->actions().first()->setChecked(true);
    m_miLang->menuAction()->setVisible(m_miLang->actions().size() > 1);
    m_miLang->setIcon(flagOf(currentCode));
}

// Does nothing for the language already in use, so choosing the checked item neither rebuilds the
// menu nor publishes a message.
void TDataModuleHelp::SetLanguage(const QString& code)
{
    if (m_gettext.GetCurrentLanguage().compare(code, Qt::CaseInsensitive) == 0)
        return;
    m_gettext.UseLanguage(code);
    Retranslate();
    FillLangMenu();
    // Published last, so that whoever listens finds the new language in use and this menu already
    // rebuilt. Without a bus the switch still takes effect here.
    if (foundation::IMessageBusEx* bus = foundation::programMessageBus())
        bus->Publish(QStringLiteral("language.change"));
}

// Empty while the submenu is hidden, so a caller is not offered a choice of one.
QList<QAction*> TDataModuleHelp::LanguageItems() const
{
    return m_miLang->menuAction()->isVisible() ? m_miLang->actions() : QList<QAction*>();
}

void TDataModuleHelp::ShowAbout()
{
    // The first call fetches the form's factory, the second makes the form. Without a factory no
    // form is shown.
    if (AboutFormClass())
        AboutFormClass()()->Execute(nullptr);
    // Brings the program's active window back to the front afterwards, if it has one.
    if (QWidget* window = QApplication::activeWindow())
        window->raise();
}

void TDataModuleHelp::OpenLink(const QString& url)
{
    foundation::OpenURL(url);
}

}  // namespace app
