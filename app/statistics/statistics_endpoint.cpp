#include "app/statistics/statistics_endpoint.h"

#include <curl/curl.h>

#include <memory>

namespace app {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

QString part(CURLU* url, CURLUPart which)
{
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK)
        return QString();
    std::unique_ptr<char, CurlTextDeleter> text(raw);
    return QString::fromUtf8(text.get());
}

}  // namespace

QString StatisticsEndpointProblem(const QString& endpoint)
{
    if (endpoint.isEmpty())
        return QStringLiteral("no statistics endpoint is set");
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        return QStringLiteral("out of memory");
    const QByteArray text = endpoint.toUtf8();
    // Without a default scheme, so "example.com/x" is not taken as http.
    if (curl_url_set(url.get(), CURLUPART_URL, text.constData(), 0) != CURLUE_OK)
        return QStringLiteral("the statistics endpoint is not a valid address: ") + endpoint;
    if (!part(url.get(), CURLUPART_USER).isEmpty() || !part(url.get(), CURLUPART_PASSWORD).isEmpty())
        return QStringLiteral("the statistics endpoint must not carry a user name or password");
    const QString scheme = part(url.get(), CURLUPART_SCHEME).toLower();
    const QString host = part(url.get(), CURLUPART_HOST);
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
