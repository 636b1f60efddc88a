#pragma once
// The system's locales with their language codes (ISO 639), country codes
// (ISO 3166) and gettext codes ("de", "de_DE"), each tied to a locale id.
// Locale ids are the Windows LCIDs that ICU knows for its locales.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <utility>

namespace foundation {

class TLanguagesEx {
public:
    TLanguagesEx();

    // The locale id of a gettext code; a two-letter code is first tried as
    // code_CODE ("de" -> de_DE). 0 when unknown.
    std::uint32_t GetGNUGetTextID(const QString& name) const;
    // The first gettext code, in sorted order, of a locale id; "<unknown>"
    // when none.
    QString GetGNUGetTextNames(std::uint32_t id) const;
    std::uint32_t GetIDFromFromISO639Name(const QString& iso639Name) const;
    std::uint32_t GetIDFromISO3166Name(const QString& iso3166Name) const;
    QString GetISO639NameFromID(std::uint32_t id) const;
    QString GetISO3166NameFromID(std::uint32_t id) const;

    // The English display name of the locale's language ("German"); empty
    // for an unknown id.
    QString languageName(std::uint32_t id) const;

private:
    using CodeList = QList<std::pair<QString, std::uint32_t>>;
    static std::uint32_t idOf(const CodeList& list, const QString& code);
    static QString codeOf(const CodeList& list, std::uint32_t id);

    CodeList m_iso639;
    CodeList m_iso3166;
    // Case-folded code -> (code, id), sorted; the first locale keeps a code.
    QMap<QString, std::pair<QString, std::uint32_t>> m_getText;
    QHash<std::uint32_t, QByteArray> m_localeNames;  // id -> ICU locale name
};

// The process-wide locale list, built on first use.
const TLanguagesEx& LanguagesEx();

}  // namespace foundation
