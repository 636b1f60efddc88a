#pragma once
// TGA: posts usage-statistics hits in the Measurement Protocol (version 1)
// form with the system's libcurl. Posting runs on the calling thread and
// can be aborted from any other thread with Abort().
//
// Every request: HTTPS with the peer's certificate and host name verified
// (plain HTTP only to 127.0.0.1), connect and total time-outs, redirects not
// followed, no proxy taken from the environment; every value in the body is
// URL-encoded. Answers are read and ignored, a failed hit is not retried.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

namespace app {

struct TStatisticsSettings {
    QString Endpoint;    // empty: the client cannot be switched on
    QString PropertyId;  // the statistics account's property id ("UA-1234567-1")
    int ConnectTimeoutMs = 5000;
    int TotalTimeoutMs = 10000;
};

class TGA {
public:
    // The endpoint must have passed StatisticsEndpointProblem.
    TGA(QString appId, TStatisticsSettings settings, QString clientId);
    ~TGA();
    TGA(const TGA&) = delete;
    TGA& operator=(const TGA&) = delete;

    // The hit's own parameters.
    static QString EventParameters(const QString& category, const QString& event, int value);
    static QString PageviewParameters(const QString& appId, const QString& page, const QString& caption);
    static QString SystemInfoParameters(int screenWidth, int screenHeight, const QString& language);
    // The whole body of a hit with the given parameters.
    QString Body(const QString& parameters) const;

    // Each posts one hit; false when it was not delivered (ignored by the
    // client).
    bool sendEvent(const QString& category, const QString& event, int value);
    bool sendPageView(const QString& page, const QString& caption);
    bool sendSystemInfo(int screenWidth, int screenHeight, const QString& language);

    // Ends the post in flight at once and refuses every later one.
    void Abort();

private:
    bool post(const QByteArray& body);

    QString FAppID;
    TStatisticsSettings m_settings;
    QString FClientID;
    std::atomic<bool> m_aborted{false};
    struct Curl;
    std::unique_ptr<Curl> m_curl;
};

// The caption as the body carries it (UTF-8, then percent-encoded).
QString EncodeHitValue(const QString& value);
// Any other value is sent as it stands; only what would cut the form apart
// (a "&", "=", "%", "+" or "#", blanks, controls and bytes outside ASCII) is
// percent-encoded, so a name like "SourceOST" or "Wizard/Page" arrives as
// it is and no value can forge another parameter.
QString FormSafeHitValue(const QString& value);

}  // namespace app
