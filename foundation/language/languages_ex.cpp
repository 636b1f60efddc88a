/*
 * Indexes ICU's available locales by locale id, so that language, country and gettext codes can be
 * turned into ids and back. The constructor fills all tables in one pass and the other methods
 * only read them. Where several locales share a code, the first in ICU's order wins. Id 0 is never
 * stored, which lets the lookups use it for "not found".
 */
#include "foundation/language/languages_ex.h"

#include <unicode/uloc.h>

namespace foundation {

namespace {

// Wraps the ICU calls that fill a char buffer; failure and an empty result both give an empty
// string, which is how the constructor sees that a locale has no country.
QString askIcu(int32_t (*ask)(const char*, char*, int32_t, UErrorCode*), const char* locale)
{
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ask(locale, buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QString::fromLatin1(buffer, length);
}

}  // namespace

TLanguagesEx::TLanguagesEx()
{
    const int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        const char* locale = uloc_getAvailable(i);
        const std::uint32_t id = uloc_getLCID(locale);
        // Skipping a repeated id before any table is touched keeps each id at most once in the ISO
        // lists, so codeOf() has a single answer.
        if (id == 0 || m_localeNames.contains(id))
            continue;  // not a locale the id space knows, or a second name of one
        m_localeNames.insert(id, QByteArray(locale));
        const QString country = askIcu(uloc_getCountry, locale);
        const QString language = askIcu(uloc_getLanguage, locale);
        if (!country.isEmpty())
            m_iso3166.append({country, id});
        if (language.isEmpty())
            continue;
        m_iso639.append({language, id});
        // Each locale offers its bare language and, with a country, the pair. The script is left
        // out: sr_Cyrl_RS and sr_Latn_RS both give "sr_RS", and the first one listed keeps it.
        for (const QString& code : {language, country.isEmpty() ? QString() : language + QLatin1Char('_') + country}) {
            if (!code.isEmpty() && !m_getText.contains(code.toCaseFolded()))
                m_getText.insert(code.toCaseFolded(), {code, id});
        }
    }
}

std::uint32_t TLanguagesEx::GetGNUGetTextID(const QString& name) const
{
    // "de" is looked up as "de_de" first and so finds Germany's locale, while "en" has no "en_en"
    // and falls through to its plain entry.
    if (name.size() <= 2) {
        const auto regional = m_getText.constFind((name + QLatin1Char('_') + name).toCaseFolded());
        if (regional != m_getText.constEnd())
            return regional->second;
    }
    const auto found = m_getText.constFind(name.toCaseFolded());
    return found == m_getText.constEnd() ? 0 : found->second;
}

QString TLanguagesEx::GetGNUGetTextNames(std::uint32_t id) const
{
    // Map order is that of the case-folded keys, so "de" comes before "de_DE" if both carry the
    // id; the code is returned in its original case.
    for (const auto& [code, codeId] : m_getText) {
        if (codeId == id)
            return code;
    }
    return QStringLiteral("<unknown>");
}

std::uint32_t TLanguagesEx::idOf(const CodeList& list, const QString& code)
{
    // Many locales share a language or country code, so the id is that of the first one ICU lists.
    for (const auto& [name, id] : list) {
        if (name.compare(code, Qt::CaseInsensitive) == 0)
            return id;
    }
    return 0;
}

QString TLanguagesEx::codeOf(const CodeList& list, std::uint32_t id)
{
    for (const auto& [name, itemId] : list) {
        if (itemId == id)
            return name;
    }
    return {};
}

std::uint32_t TLanguagesEx::GetIDFromFromISO639Name(const QString& iso639Name) const
{
    return idOf(m_iso639, iso639Name);
}

std::uint32_t TLanguagesEx::GetIDFromISO3166Name(const QString& iso3166Name) const
{
    return idOf(m_iso3166, iso3166Name);
}

QString TLanguagesEx::GetISO639NameFromID(std::uint32_t id) const
{
    return codeOf(m_iso639, id);
}
QString TLanguagesEx::GetISO3166NameFromID(std::uint32_t id) const
{
    return codeOf(m_iso3166, id);
}

QString TLanguagesEx::languageName(std::uint32_t id) const
{
    const auto found = m_localeNames.constFind(id);
    if (found == m_localeNames.constEnd())
        return {};
    UChar buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // The capacity counts UChar units, not bytes, so sizeof would be wrong here. Asking for "en"
    // keeps the name English whatever the system locale, as its use as a translation key requires.
    const int32_t length = uloc_getDisplayLanguage(found->constData(), "en", buffer, ULOC_FULLNAME_CAPACITY, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    // UChar and QChar are both 16-bit UTF-16 units, which allows the cast; QString copies them
    // before the buffer goes away.
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

const TLanguagesEx& LanguagesEx()
{
    static const TLanguagesEx languages;
    return languages;
}

}  // namespace foundation
