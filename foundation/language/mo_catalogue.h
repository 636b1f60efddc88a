#pragma once
// A GNU gettext message catalogue (".mo" file): original texts mapped to
// their translations. Both byte orders are read; every offset and length is
// checked against the file before use, so a damaged file is refused whole.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace foundation {

class MoCatalogue {
public:
    // Parses the bytes of a catalogue; on failure *error says why and the
    // catalogue stays empty.
    bool load(const QByteArray& bytes, QString* error = nullptr);
    bool loadFile(const QString& fileName, QString* error = nullptr);

    // The translation of msgid (its first plural form); none when the
    // catalogue lacks it or its translation is empty.
    std::optional<QString> lookup(const QString& msgid) const;
    qsizetype size() const { return m_translations.size(); }

private:
    QHash<QString, QString> m_translations;
};

}  // namespace foundation
