#include "app/statistics/hit_sender.h"

#include "app/statistics/curl_library.h"

#include <QUrl>

namespace app {

namespace {

size_t discardAnswer(char*, size_t size, size_t count, void*)
{
    return size * count;
}

bool isPlainHttp(const QString& endpoint)
{
    return endpoint.startsWith(QLatin1String("http:"), Qt::CaseInsensitive);
}

}  // namespace

struct TGA::Curl {
    const TCurlLibrary* curl = CurlLibrary();
    CURLM* multi = curl ? curl->multi_init() : nullptr;
    ~Curl()
    {
        if (multi)
            curl->multi_cleanup(multi);
    }
};

QString EncodeHitValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString FormSafeHitValue(const QString& value)
{
    // Printable ASCII that means nothing to a form body stays as it is.
    static const QByteArray kept = QByteArrayLiteral("!$'()*,/:;<>?@[\\]^`{|}\"");
    return QString::fromLatin1(QUrl::toPercentEncoding(value, kept));
}

TGA::TGA(QString appId, TStatisticsSettings settings, QString clientId)
    : FAppID(std::move(appId)), m_settings(std::move(settings)), FClientID(std::move(clientId)),
      m_curl(std::make_unique<Curl>())
{
}

TGA::~TGA() = default;

QString TGA::EventParameters(const QString& category, const QString& event, int value)
{
    QString result = QStringLiteral("t=event&ec=") + FormSafeHitValue(category) + QStringLiteral("&ea=") +
                     FormSafeHitValue(event);
    if (value != 0)
        result += QStringLiteral("&ev=") + QString::number(value);
    return result;
}

QString TGA::PageviewParameters(const QString& appId, const QString& page, const QString& caption)
{
    // Only the caption is encoded; the page is a scheme class name.
    return QStringLiteral("t=pageview&dh=") + FormSafeHitValue(appId) + QStringLiteral("&dp=") +
           FormSafeHitValue(page) + QStringLiteral("&dt=") + EncodeHitValue(caption);
}

QString TGA::SystemInfoParameters(int screenWidth, int screenHeight, const QString& language)
{
    return QStringLiteral("sr=") + QString::number(screenWidth) + u'x' + QString::number(screenHeight) +
           QStringLiteral("&ul=") + FormSafeHitValue(language);
}

QString TGA::Body(const QString& parameters) const
{
    return QStringLiteral("v=1&tid=") + FormSafeHitValue(m_settings.PropertyId) + QStringLiteral("&cid=") +
           FormSafeHitValue(FClientID) + u'&' + parameters;
}

bool TGA::sendEvent(const QString& category, const QString& event, int value)
{
    return post(Body(EventParameters(category, event, value)).toUtf8());
}

bool TGA::sendPageView(const QString& page, const QString& caption)
{
    return post(Body(PageviewParameters(FAppID, page, caption)).toUtf8());
}

bool TGA::sendSystemInfo(int screenWidth, int screenHeight, const QString& language)
{
    return post(Body(SystemInfoParameters(screenWidth, screenHeight, language)).toUtf8());
}

void TGA::Abort()
{
    m_aborted = true;
    if (m_curl->multi)
        m_curl->curl->multi_wakeup(m_curl->multi);
}

bool TGA::post(const QByteArray& body)
{
    if (m_aborted || !m_curl->multi)
        return false;
    const TCurlLibrary& curl = *m_curl->curl;
    CURL* easy = curl.easy_init();
    if (!easy)
        return false;
    const QByteArray url = m_settings.Endpoint.toUtf8();
    curl_slist* headers = curl.slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // https only, except for the local receiver the endpoint check allowed.
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, isPlainHttp(m_settings.Endpoint) ? "http" : "https");
    curl.easy_setopt(easy, CURLOPT_URL, url.constData());
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(easy, CURLOPT_PROXY, "");
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_settings.ConnectTimeoutMs));
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(m_settings.TotalTimeoutMs));
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl.easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
    curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, discardAnswer);

    bool delivered = false;
    curl.multi_add_handle(m_curl->multi, easy);
    int running = 1;
    while (running > 0 && !m_aborted) {
        if (curl.multi_perform(m_curl->multi, &running) != CURLM_OK)
            break;
        if (running > 0 && curl.multi_poll(m_curl->multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            break;
    }
    int left = 0;
    while (CURLMsg* message = curl.multi_info_read(m_curl->multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            delivered = message->data.result == CURLE_OK && !m_aborted;
    }
    curl.multi_remove_handle(m_curl->multi, easy);
    curl.easy_cleanup(easy);
    curl.slist_free_all(headers);
    return delivered;
}

}  // namespace app
