/*
 * Takes the interface language from the first settings store that yields one, switches the
 * translation to it, and writes the current language back on request.
 */
#include "app/wizard/interface_language.h"

namespace app {

namespace {

// A null store, a missing key and a failed read all give an empty string, which sends
// ApplyLanguage on to its next source.
QString readLanguage(foundation::IXMLIni* settings, const QString& key)
{
    if (!settings)
        return QString();
    bool found = false;
    if (!settings->OpenKey(key, false, found) || !found)
        return QString();
    QString language;
    if (!settings->ReadString(QStringLiteral("language"), QString(), language))
        return QString();
    return language;
}

}  // namespace

QString ApplyLanguage(foundation::IXMLIni* desktop, foundation::IXMLIni* registry,
                      foundation::TGnuGettextInstance& gettext)
{
    QString language = readLanguage(desktop, QStringLiteral("Desktop"));
    if (language.isEmpty())
        language = readLanguage(registry, QStringLiteral("SOFTWARE\\Fennick"));
    if (language.isEmpty())
        language = QStringLiteral("en");
    // A stored "de_DE" becomes "de"; StoreLanguage writes the code uncut, so the shortening
    // belongs here.
    language = language.left(2);
    gettext.UseLanguage(language);
    return language;
}

void StoreLanguage(foundation::IXMLIni& desktop, const foundation::TGnuGettextInstance& gettext)
{
    bool opened = false;
    if (!desktop.OpenKey(QStringLiteral("Desktop"), true, opened) || !opened)
        return;
    (void)desktop.WriteString(QStringLiteral("language"), gettext.GetCurrentLanguage());
    bool written = false;
    (void)desktop.Flush(written);
}

}  // namespace app
