#include "app/statistics/statistics_endpoint.h"

#include "app/statistics/curl_library.h"

#include <memory>

namespace app {

namespace {

struct UrlDeleter {
    const TCurlLibrary* curl;
    void operator()(CURLU* url) const { curl->url_cleanup(url); }
};

QString part(const TCurlLibrary& curl, CURLU* url, CURLUPart which)
{
    char* raw = nullptr;
    if (curl.url_get(url, which, &raw, 0) != CURLUE_OK)
        return QString();
    const QString text = QString::fromUtf8(raw);
    curl.free(raw);
    return text;
}

}  // namespace

QString StatisticsEndpointProblem(const QString& endpoint)
{
    if (endpoint.isEmpty())
        return QStringLiteral("no statistics endpoint is set");
    const TCurlLibrary* curl = CurlLibrary();
    if (!curl)
        return CurlLibraryProblem();
    std::unique_ptr<CURLU, UrlDeleter> url(curl->url(), UrlDeleter{curl});
    if (!url)
        return QStringLiteral("out of memory");
    const QByteArray text = endpoint.toUtf8();
    // Without a default scheme, so "example.com/x" is not taken as http.
    if (curl->url_set(url.get(), CURLUPART_URL, text.constData(), 0) != CURLUE_OK)
        return QStringLiteral("the statistics endpoint is not a valid address: ") + endpoint;
    if (!part(*curl, url.get(), CURLUPART_USER).isEmpty() || !part(*curl, url.get(), CURLUPART_PASSWORD).isEmpty())
        return QStringLiteral("the statistics endpoint must not carry a user name or password");
    const QString scheme = part(*curl, url.get(), CURLUPART_SCHEME).toLower();
    const QString host = part(*curl, url.get(), CURLUPART_HOST);
    if (scheme == u"https")
        return host.isEmpty() ? QStringLiteral("the statistics endpoint names no host") : QString();
    if (scheme == u"http") {
        if (host == u"127.0.0.1")
            return QString();
        return QStringLiteral("plain http is only allowed to 127.0.0.1: ") + endpoint;
    }
    return QStringLiteral("the statistics endpoint must be an https address: ") + endpoint;
}

}  // namespace app
