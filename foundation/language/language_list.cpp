/*
 * Builds two parallel lists, display names and codes, in which equal indexes belong together.
 * LoadLanguages() fills them through append(), either from the installed catalogues or from a
 * fixed set, and the lookups search them in load order. The constructor leaves them empty, so a
 * load must come first. Names are translated while loading and do not follow a later change of
 * language until the next load.
 */
#include "foundation/language/language_list.h"

namespace foundation {

namespace {

const QString kLanguagesDomain = QStringLiteral("languages");

}  // namespace

TGTLanguageList::TGTLanguageList(const TGnuGettextInstance& gettext, const TLanguagesEx& languages)
    : m_gettext(gettext), m_languages(languages)
{
}

void TGTLanguageList::append(const QString& name, const QString& code)
{
    // The English name is the key in the "languages" domain; without a translation it is shown as
    // it is.
    m_names.append(m_gettext.dgettext(kLanguagesDomain, name));
    m_codes.append(code);
}

void TGTLanguageList::LoadLanguages()
{
    m_names.clear();
    m_codes.clear();
    if (!m_installedOnly) {
        static const char* const kFixed[][2] = {
            {"Danish", "da"},  {"German", "de"}, {"English", "en"},   {"Spanish", "es"}, {"French", "fr"},
            {"Italian", "it"}, {"Dutch", "nl"},  {"Norwegian", "no"}, {"Russian", "ru"}, {"Swedish", "sv"}};
        for (const auto& [name, code] : kFixed)
            append(QString::fromLatin1(name), QString::fromLatin1(code));
        return;
    }
    bool haveEnglish = false;
    for (const QString& code : m_gettext.GetListOfLanguages(QStringLiteral("default"))) {
        const QString name = m_languages.languageName(m_languages.GetGNUGetTextID(code));
        // A catalogue of a code the locale list lacks is still offered.
        append(name.isEmpty() ? code : name, code);
        // Only the plain code "en" counts: with "en_GB" alone installed, English is still added at
        // the end.
        haveEnglish = haveEnglish || code == QLatin1String("en");
    }
    if (!haveEnglish) {
        const QString english = m_languages.languageName(m_languages.GetGNUGetTextID(QStringLiteral("en_US")));
        append(english.isEmpty() ? QStringLiteral("English") : english, QStringLiteral("en"));
    }
}

// Codes such as "de" and "de_AT" can share one display name; the first one loaded is then
// returned.
QString TGTLanguageList::getCode(const QString& name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return m_codes.at(i);
    }
    return {};
}

QString TGTLanguageList::getName(const QString& code) const
{
    for (qsizetype i = 0; i < m_codes.size(); ++i) {
        if (m_codes.at(i).compare(code, Qt::CaseInsensitive) == 0)
            return m_names.at(i);
    }
    // The shortened code has two characters, so the recursion goes one level deep at most.
    return code.size() > 2 ? getName(code.left(2)) : QString();
}

void TGTLanguageList::setInstalledOnly(bool value)
{
    if (value == m_installedOnly)
        return;
    m_installedOnly = value;
    LoadLanguages();
}

TGTLanguageList& LanguageList()
{
    // Filled before the static is initialised, so no caller sees an empty list. The default
    // arguments create both borrowed objects during this step, which means they are destroyed
    // after the list.
    static TGTLanguageList list = [] {
        TGTLanguageList l;
        l.LoadLanguages();
        return l;
    }();
    return list;
}

}  // namespace foundation
