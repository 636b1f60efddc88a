#pragma once
// Translation of interface texts through GNU message catalogues laid out as
// <locale folder>/<language code>/LC_MESSAGES/<text domain>.mo. The text is
// its own catalogue key; an untranslated text comes back unchanged.

#include "foundation/language/mo_catalogue.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

namespace foundation {

class TGnuGettextInstance {
public:
    explicit TGnuGettextInstance(QString localeFolder);
    TGnuGettextInstance(const TGnuGettextInstance&) = delete;
    TGnuGettextInstance& operator=(const TGnuGettextInstance&) = delete;

    QString localeFolder() const { return m_localeFolder; }

    // A code such as "de" or "pt_BR"; a regional code falls back to its
    // language's catalogue. Codes that are not language codes are ignored.
    void UseLanguage(const QString& code);
    QString GetCurrentLanguage() const;

    // Binds domain to one catalogue file, used whatever the current language
    // (a catalogue of language names, for instance); an unreadable file
    // leaves the domain's texts untranslated.
    void bindtextdomainToFile(const QString& domain, const QString& file);

    // Codes of the languages that have a catalogue of domain, sorted.
    QStringList GetListOfLanguages(const QString& domain) const;

    // Thread-safe.
    QString dgettext(const QString& domain, const QString& msgid) const;
    QString gettext(const QString& msgid) const { return dgettext(QStringLiteral("default"), msgid); }

    static bool isLanguageCode(const QString& code);

private:
    const MoCatalogue* catalogue(const QString& code, const QString& domain) const;
    const MoCatalogue* load(const QString& key, const QString& file) const;

    QString m_localeFolder;
    mutable QMutex m_mutex;
    QString m_language;
    // "code/domain" -> catalogue, or null when there is none.
    mutable QHash<QString, std::shared_ptr<const MoCatalogue>> m_catalogues;
    // domain -> its one catalogue file.
    QHash<QString, QString> m_boundFiles;
};

// The program's instance over the folder "locale" beside the program.
TGnuGettextInstance& DefaultInstance();

// A text through DefaultInstance(): the text is the catalogue key, and an
// untranslated text comes back as it stands.
inline QString translated(const QString& text)
{
    return DefaultInstance().gettext(text);
}
inline QString translated(const char* text)
{
    return DefaultInstance().gettext(QString::fromUtf8(text));
}

}  // namespace foundation
