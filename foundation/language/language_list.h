#pragma once
// The interface languages offered to the user: display name and code, from
// the installed catalogues of the text domain "default", English always
// among them.

#include "foundation/language/gettext_instance.h"
#include "foundation/language/languages_ex.h"

#include <QStringList>

namespace foundation {

class TGTLanguageList {
public:
    // gettext and languages are borrowed and must outlive the list.
    explicit TGTLanguageList(const TGnuGettextInstance& gettext = DefaultInstance(),
                             const TLanguagesEx& languages = LanguagesEx());

    void LoadLanguages();
    int Count() const { return static_cast<int>(m_codes.size()); }
    QString name(int index) const { return m_names.value(index); }
    QString code(int index) const { return m_codes.value(index); }

    // Compared without regard to case; empty when none.
    QString getCode(const QString& name) const;
    // A regional code that is not listed falls back to its first two
    // characters; empty when none.
    QString getName(const QString& code) const;

    bool installedOnly() const { return m_installedOnly; }
    // Reloads when the value changes.
    void setInstalledOnly(bool value);

private:
    void append(const QString& name, const QString& code);

    const TGnuGettextInstance& m_gettext;
    const TLanguagesEx& m_languages;
    QStringList m_names;
    QStringList m_codes;
    bool m_installedOnly = true;
};

// The process-wide list over DefaultInstance(), loaded on first use.
TGTLanguageList& LanguageList();

}  // namespace foundation
