/*
 * Looks up interface texts in message catalogues that are read on first need and then kept in a
 * cache. dgettext() first asks for a file bound to the domain, and otherwise tries the current
 * language and then its base language. load() fills the cache for both routes. One mutex guards
 * the language, the bindings and the cache; the locale folder is fixed at construction and read
 * without it.
 */
#include "foundation/language/gettext_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

namespace foundation {

TGnuGettextInstance::TGnuGettextInstance(QString localeFolder) : m_localeFolder(std::move(localeFolder))
{
    if (!m_localeFolder.endsWith(QLatin1Char('/')))
        m_localeFolder += QLatin1Char('/');
}

bool TGnuGettextInstance::isLanguageCode(const QString& code)
{
    // Also keeps a code from the settings file from naming another folder.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]{2,3}(_[A-Za-z0-9]{2,8})?(@[A-Za-z0-9]+)?$"));
    return form.match(code).hasMatch();
}

void TGnuGettextInstance::UseLanguage(const QString& code)
{
    // A rejected code, the empty one included, leaves the previous language in force. Accepted
    // codes go into file paths, so this check has to come before the assignment.
    if (!isLanguageCode(code))
        return;
    const QMutexLocker lock(&m_mutex);
    m_language = code;
}

QString TGnuGettextInstance::GetCurrentLanguage() const
{
    const QMutexLocker lock(&m_mutex);
    return m_language;
}

QStringList TGnuGettextInstance::GetListOfLanguages(const QString& domain) const
{
    QStringList codes;
    const QDir folder(m_localeFolder);
    for (const QString& code : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isLanguageCode(code) &&
            QFileInfo(m_localeFolder + code + QLatin1String("/LC_MESSAGES/") + domain + QLatin1String(".mo")).isFile())
            codes.append(code);
    }
    return codes;
}

void TGnuGettextInstance::bindtextdomainToFile(const QString& domain, const QString& file)
{
    const QMutexLocker lock(&m_mutex);
    if (m_boundFiles.value(domain) == file)
        return;  // keeps the catalogue already read
    m_boundFiles.insert(domain, file);
    // The cache key holds the domain but not the file, so without this removal the catalogue of
    // the earlier file would still be used.
    m_catalogues.remove(QLatin1Char('=') + domain);
}

// Call with m_mutex held, since this changes the cache. The pointer belongs to the cache and may
// dangle once the domain is bound to another file, so it must not be kept beyond the lock.
const MoCatalogue* TGnuGettextInstance::load(const QString& key, const QString& file) const
{
    auto found = m_catalogues.constFind(key);
    if (found == m_catalogues.constEnd()) {
        auto loaded = std::make_shared<MoCatalogue>();
        // A missing or damaged catalogue leaves the texts untranslated.
        std::shared_ptr<const MoCatalogue> kept;
        if (loaded->loadFile(file))
            kept = std::move(loaded);
        // A failed load is stored as null, so the file is not tried again at every lookup; a
        // catalogue installed later under the same key goes unnoticed.
        found = m_catalogues.insert(key, kept);
    }
    return found.value().get();
}

const MoCatalogue* TGnuGettextInstance::catalogue(const QString& code, const QString& domain) const
{
    return load(code + QLatin1Char('/') + domain,
                m_localeFolder + code + QLatin1String("/LC_MESSAGES/") + domain + QLatin1String(".mo"));
}

QString TGnuGettextInstance::dgettext(const QString& domain, const QString& msgid) const
{
    // In a GNU catalogue the empty key holds the header, which must not come back as a
    // translation.
    if (msgid.isEmpty())
        return msgid;
    const QMutexLocker lock(&m_mutex);
    if (auto bound = m_boundFiles.constFind(domain); bound != m_boundFiles.constEnd()) {
        // The "=" keeps bound catalogues apart from the "code/domain" keys, which begin with a
        // letter. A bound domain never goes on to the language catalogues, even when its file
        // lacks the text.
        const MoCatalogue* c = load(QLatin1Char('=') + domain, bound.value());
        auto text = c ? c->lookup(msgid) : std::nullopt;
        return text ? *text : msgid;
    }
    if (m_language.isEmpty() || domain.contains(QLatin1Char('/')))
        return msgid;
    QStringList codes{m_language};
    // "pt_BR" gives the codes "pt_BR" and "pt"; "sr_RS@latin" is cut at the first mark, giving
    // "sr". The second catalogue also serves texts that the first one lacks.
    const qsizetype cut = m_language.indexOf(QRegularExpression(QStringLiteral("[_@]")));
    if (cut > 0)
        codes.append(m_language.left(cut));
    for (const QString& code : codes) {
        if (const MoCatalogue* c = catalogue(code, domain)) {
            if (auto text = c->lookup(msgid))
                return *text;
        }
    }
    return msgid;
}

TGnuGettextInstance& DefaultInstance()
{
    // The folder is settled at the first call, so the application object must exist by then for
    // the program's own folder to be used.
    static TGnuGettextInstance instance(
        (QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath()) +
        QLatin1String("/locale/"));
    return instance;
}

}  // namespace foundation
