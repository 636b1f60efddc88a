/*
 * Reads the web links from the settings, keeps one set for the whole process and builds the video
 * page's address from it.
 */
#include "app/startup/web_links.h"

#include <QUrl>
#include <QUrlQuery>

namespace app {

namespace {

TWebLinks& programLinks()
{
    static TWebLinks links;
    return links;
}

}  // namespace

const TWebLinks& ProgramWebLinks()
{
    return programLinks();
}

void SetProgramWebLinks(TWebLinks links)
{
    // Assigns into the existing object, so references already given out by ProgramWebLinks show
    // the new links too.
    programLinks() = std::move(links);
}

TWebLinks TWebLinks::Load(foundation::IXMLIni* settings)
{
    TWebLinks links;
    bool found = false;
    // No settings, a failed opening and an absent key all end the same way, with every link empty.
    if (!settings || !settings->OpenKey(QStringLiteral("Links"), false, found) || !found)
        return links;
    (void)settings->ReadString(QStringLiteral("VideoGuides"), QString(), links.videoGuides);
    (void)settings->ReadString(QStringLiteral("Contact"), QString(), links.contact);
    (void)settings->ReadString(QStringLiteral("WebSite"), QString(), links.webSite);
    (void)settings->ReadString(QStringLiteral("WebSiteShown"), QString(), links.webSiteShown);
    (void)settings->ReadString(QStringLiteral("Statistics"), QString(), links.statistics);
    return links;
}

QString TWebLinks::VideoGuidesPage(const QString& productId) const
{
    if (videoGuides.isEmpty())
        return QString();
    QString base = videoGuides;
    // Makes a base with and without the final slash give the same page: "host/help" becomes
    // "host/help/ProductVideo.php", not "host/helpProductVideo.php".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QUrl url(base + QLatin1String("ProductVideo.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("product"), productId);
    url.setQuery(query);
    return url.toString();
}

}  // namespace app
