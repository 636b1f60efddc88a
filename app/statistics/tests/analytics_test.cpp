// The statistics client: silent while off, and when on exactly the requests
// it may make.

#include "app/statistics/analytics.h"
#include "app/statistics/analytics_client.h"
#include "app/statistics/hardware_id.h"
#include "app/statistics/statistics_endpoint.h"
#include "app/statistics/tests/local_receiver.h"
#include "foundation/xml/xml_ini_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using app::TAnalytics;
using app::TStatisticsSettings;
using app_test::LocalReceiver;
using app_test::ReceivedRequest;

// This machine's client id, made of its facts.
const QByteArray kClientId = app::THardwareID().Get().toLatin1();

TStatisticsSettings localSettings(const LocalReceiver& receiver)
{
    TStatisticsSettings settings;
    settings.Endpoint = receiver.url();
    settings.PropertyId = QStringLiteral("UA-1234567-1");
    settings.TotalTimeoutMs = 60000;  // a hang, not a time-out, must show when abort fails
    return settings;
}

TEST(StatisticsOff, QueuingWhileOffCreatesNothingAndSendsNothing)
{
    LocalReceiver receiver;
    const int threads = app_test::ThreadCount();
    const int sockets = app_test::SocketCount();
    TAnalytics client(QStringLiteral("TarvelConverter"));
    // Settings alone switch nothing on.
    client.SetSettings(localSettings(receiver));
    for (int i = 0; i < 150; ++i) {
        client.sendPageview(QStringLiteral("SourceOST"), QStringLiteral("Source"));
        client.sendEvent(QStringLiteral("wizard"), QStringLiteral("start"), i);
    }
    EXPECT_FALSE(client.Active());
    EXPECT_FALSE(client.HasWorker());
    EXPECT_EQ(app_test::ThreadCount(), threads);
    EXPECT_EQ(app_test::SocketCount(), sockets);
    EXPECT_FALSE(receiver.waitForConnection(300));
}

TEST(StatisticsOff, TheProgramsClientIsOffAndStaysOff)
{
    const int threads = app_test::ThreadCount();
    app::TAnalytics& client = app::AnalyticsClient();
    client.sendPageview(QStringLiteral("SourceOST"), QStringLiteral("Source"));
    client.SetActive(true);  // no endpoint is set anywhere in the program
    EXPECT_FALSE(client.Active());
    EXPECT_FALSE(client.HasWorker());
    EXPECT_EQ(app_test::ThreadCount(), threads);
}

TEST(StatisticsOff, NoEndpointMeansItCannotBeSwitchedOn)
{
    const int threads = app_test::ThreadCount();
    TAnalytics client(QStringLiteral("TarvelConverter"));
    client.SetActive(true);
    EXPECT_FALSE(client.Active());
    EXPECT_FALSE(client.HasWorker());
    EXPECT_EQ(app_test::ThreadCount(), threads);
}

TEST(StatisticsEndpoint, OnlyHttpsOrLoopbackHttp)
{
    const struct {
        const char* endpoint;
        bool allowed;
    } cases[] = {
        {"https://stats.example.org/collect", true},
        {"HTTPS://stats.example.org/collect", true},
        {"http://127.0.0.1:8080/collect", true},
        {"", false},
        {"http://stats.example.org/collect", false},
        {"http://localhost/collect", false},  // would need a name look-up
        {"http://[::1]/collect", false},
        {"http://127.0.0.1.example.org/collect", false},
        {"http://127.0.0.1@stats.example.org/collect", false},
        {"https://user:secret@stats.example.org/collect", false},
        {"ftp://127.0.0.1/collect", false},
        {"file:///etc/passwd", false},
        {"stats.example.org/collect", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        EXPECT_EQ(app::StatisticsEndpointProblem(QString::fromUtf8(c.endpoint)).isEmpty(), c.allowed);
        TAnalytics client(QStringLiteral("TarvelConverter"));
        TStatisticsSettings settings;
        settings.Endpoint = QString::fromUtf8(c.endpoint);
        client.SetSettings(settings);
        client.SetActive(true);
        EXPECT_EQ(client.Active(), c.allowed);
        EXPECT_EQ(client.HasWorker(), c.allowed);
    }
}

TEST(StatisticsOn, RequestBodiesAreExactAndEveryValueEncoded)
{
    const struct {
        std::function<void(TAnalytics&)> send;
        QByteArray body;
    } cases[] = {
        {[](TAnalytics& c) { c.sendPageview(QStringLiteral("SourceOST"), QStringLiteral("Source OST")); },
         QByteArray("v=1&tid=UA-1234567-1&cid=") + kClientId +
             "&t=pageview&dh=TarvelConverter&dp=SourceOST&dt=Source%20OST"},
        {[](TAnalytics& c) { c.sendPageview(QStringLiteral("a&dp=b"), QStringLiteral("Ordner wählen & los")); },
         QByteArray("v=1&tid=UA-1234567-1&cid=") + kClientId +
             "&t=pageview&dh=TarvelConverter&dp=a%26dp%3Db&dt=Ordner%20w%C3%A4hlen%20%26%20los"},
        {[](TAnalytics& c) { c.sendEvent(QStringLiteral("wizard"), QStringLiteral("start"), 0); },
         QByteArray("v=1&tid=UA-1234567-1&cid=") + kClientId + "&t=event&ec=wizard&ea=start"},
        {[](TAnalytics& c) { c.sendEvent(QStringLiteral("size=big"), QStringLiteral("x y"), -7); },
         QByteArray("v=1&tid=UA-1234567-1&cid=") + kClientId + "&t=event&ec=size%3Dbig&ea=x%20y&ev=-7"},
        // Only the caption is URL-encoded; the page name arrives as it is.
        {[](TAnalytics& c) { c.sendPageview(QStringLiteral("Wizard/Source.Page"), QStringLiteral("Source/OST")); },
         QByteArray("v=1&tid=UA-1234567-1&cid=") + kClientId +
             "&t=pageview&dh=TarvelConverter&dp=Wizard/Source.Page&dt=Source%2FOST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        LocalReceiver receiver;
        TAnalytics client(QStringLiteral("TarvelConverter"));
        client.SetSettings(localSettings(receiver));
        client.SetActive(true);
        ASSERT_TRUE(client.Active());
        c.send(client);
        ASSERT_TRUE(receiver.waitForConnection(10000));
        ReceivedRequest request;
        ASSERT_TRUE(receiver.readRequest(request, 10000));
        receiver.answer();
        EXPECT_TRUE(request.head.startsWith("POST /collect HTTP/1.1\r\n")) << request.head.toStdString();
        EXPECT_TRUE(request.head.contains("\r\nContent-Type: application/x-www-form-urlencoded"));
        EXPECT_EQ(request.body, c.body);
    }
}

TEST(StatisticsOn, QueueHoldsAHundredAndTheNextHitSwitchesTheClientOff)
{
    LocalReceiver receiver;
    const int threads = app_test::ThreadCount();
    TAnalytics client(QStringLiteral("TarvelConverter"));
    client.SetSettings(localSettings(receiver));
    client.SetActive(true);
    // The worker takes the first hit and waits on the receiver, which does
    // not answer; the queue then fills behind it.
    client.sendPageview(QStringLiteral("first"), QString());
    ASSERT_TRUE(receiver.waitForConnection(10000));
    for (int i = 0; i < TAnalytics::kQueueCapacity; ++i)
        client.sendPageview(QStringLiteral("queued"), QString::number(i));
    EXPECT_TRUE(client.Active());
    client.sendPageview(QStringLiteral("refused"), QString());
    EXPECT_FALSE(client.Active());
    EXPECT_FALSE(client.HasWorker());
    EXPECT_EQ(app_test::ThreadCount(), threads);
    // The hit in flight was aborted and nothing queued was sent.
    EXPECT_TRUE(receiver.peerClosed(5000));
    EXPECT_FALSE(receiver.waitForConnection(500));
    EXPECT_EQ(receiver.connections(), 1);

    // Switched on again, it starts with an empty queue.
    client.SetActive(true);
    client.sendPageview(QStringLiteral("again"), QString());
    ASSERT_TRUE(receiver.waitForConnection(10000));
    ReceivedRequest request;
    ASSERT_TRUE(receiver.readRequest(request, 10000));
    EXPECT_TRUE(request.body.contains("&dp=again&"));
    receiver.answer();
    EXPECT_FALSE(receiver.waitForConnection(500));
}

TEST(StatisticsOn, SwitchOffAbortsTheHitInFlightAndSendsNothingMore)
{
    LocalReceiver receiver;
    TAnalytics client(QStringLiteral("TarvelConverter"));
    client.SetSettings(localSettings(receiver));
    client.SetActive(true);
    client.sendEvent(QStringLiteral("a"), QStringLiteral("in flight"), 1);
    ASSERT_TRUE(receiver.waitForConnection(10000));
    client.sendEvent(QStringLiteral("a"), QStringLiteral("queued"), 2);
    client.SetActive(false);
    EXPECT_FALSE(client.HasWorker());
    EXPECT_TRUE(receiver.peerClosed(5000));
    client.sendEvent(QStringLiteral("a"), QStringLiteral("after"), 3);
    EXPECT_FALSE(receiver.waitForConnection(500));
    EXPECT_EQ(receiver.connections(), 1);
}

TEST(StatisticsOn, RedirectsAreNotFollowed)
{
    LocalReceiver receiver;
    LocalReceiver elsewhere;
    TAnalytics client(QStringLiteral("TarvelConverter"));
    client.SetSettings(localSettings(receiver));
    client.SetActive(true);
    client.sendPageview(QStringLiteral("p"), QStringLiteral("c"));
    ASSERT_TRUE(receiver.waitForConnection(10000));
    ReceivedRequest request;
    ASSERT_TRUE(receiver.readRequest(request, 10000));
    receiver.answer("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.url().toUtf8() + "\r\nContent-Length: 0\r\n");
    EXPECT_FALSE(elsewhere.waitForConnection(1000));
}

TEST(StatisticsOn, HttpsSpeaksTlsAndUsesTheSystemLibraries)
{
    LocalReceiver receiver;
    TAnalytics client(QStringLiteral("TarvelConverter"));
    TStatisticsSettings settings = localSettings(receiver);
    settings.Endpoint = QStringLiteral("https://127.0.0.1:%1/collect").arg(receiver.port());
    client.SetSettings(settings);
    client.SetActive(true);
    client.sendPageview(QStringLiteral("p"), QStringLiteral("c"));
    ASSERT_TRUE(receiver.waitForConnection(10000));
    const QByteArray hello = receiver.firstBytes(10000);
    ASSERT_FALSE(hello.isEmpty());
    EXPECT_EQ(hello.at(0), '\x16');  // a TLS handshake record, no plain request
    EXPECT_FALSE(hello.contains("POST"));
    client.SetActive(false);

    // Whatever TLS and HTTP libraries are mapped come from the system, never
    // from beside the program.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString programFolder = QCoreApplication::applicationDirPath();
    int libraries = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        if (!path.contains(QLatin1String("libcurl")) && !path.contains(QLatin1String("libssl")) &&
            !path.contains(QLatin1String("libcrypto")))
            continue;
        ++libraries;
        EXPECT_TRUE(path.startsWith(QLatin1String("/usr/")) || path.startsWith(QLatin1String("/lib")))
            << path.toStdString();
        if (!programFolder.isEmpty()) {
            EXPECT_FALSE(path.startsWith(programFolder)) << path.toStdString();
        }
    }
    EXPECT_GT(libraries, 0);
}

TEST(StatisticsActivate, OptInAndEndpointFromTheRegistry)
{
    const struct {
        const char* name;
        bool writeKey;
        int optIn;
        const char* endpoint;
        bool activeBefore;
        bool activeAfter;
    } cases[] = {
        {"opted in with an endpoint", true, 1, "http://127.0.0.1:9/collect", false, true},
        {"opted in without an endpoint", true, 1, "", false, false},
        {"opted out", true, 0, "http://127.0.0.1:9/collect", true, false},
        {"no key leaves it on", false, 0, "", true, true},
        {"no key leaves it off", false, 0, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::IXMLIniPtr registry = foundation::TXMLIni::Create();
        if (c.writeKey) {
            bool opened = false;
            ASSERT_TRUE(registry->OpenKey(QStringLiteral("Software\\Fennick\\Options"), true, opened) && opened);
            ASSERT_TRUE(registry->WriteInteger(QStringLiteral("cbProgramImprovement"), c.optIn));
            ASSERT_TRUE(registry->WriteString(QStringLiteral("StatisticsEndpoint"), QString::fromUtf8(c.endpoint)));
            ASSERT_TRUE(registry->WriteString(QStringLiteral("StatisticsPropertyId"), QStringLiteral("UA-1-1")));
        }
        TAnalytics client(QStringLiteral("TarvelConverter"));
        if (c.activeBefore) {
            TStatisticsSettings settings;
            settings.Endpoint = QStringLiteral("http://127.0.0.1:9/collect");
            client.SetSettings(settings);
            client.SetActive(true);
        }
        ASSERT_EQ(client.Active(), c.activeBefore);
        client.Activate(*registry);
        EXPECT_EQ(client.Active(), c.activeAfter);
        EXPECT_EQ(client.HasWorker(), c.activeAfter);
    }
}

}  // namespace

namespace {

using app::THardwareID;
using app::THardwarePartType;
using app::TMachineFacts;

QString sha1(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

TEST(ClientId, IsTheDigestOfTheChosenMachineFactsInTheirOrder)
{
    const TMachineFacts facts{"1A2B-3C4D", "mailhost", "ryan", "", "0f1e2d"};
    const auto bit = [](THardwarePartType part) { return static_cast<app::THardwareParts>(part); };
    const struct {
        const char* name;
        app::THardwareParts parts;
        TMachineFacts facts;
        QByteArray text;
    } cases[] = {
        {"all parts", 0, facts, "1A2B-3C4Dmailhostryan0f1e2d"},
        {"user and volume",
         app::THardwareParts(bit(THardwarePartType::hptLocalUserName) | bit(THardwarePartType::hptFirstVolumeSerial)),
         facts, "1A2B-3C4Dryan"},
        {"computer name", bit(THardwarePartType::hptLocalComputerName), facts, "mailhost"},
        {"every fact empty", 0, TMachineFacts{}, "computer"},
        {"the chosen part empty", bit(THardwarePartType::hptBiosExtendedInfo), facts, "computer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(THardwareID(c.parts, c.facts).Get(), sha1(c.text));
    }
    EXPECT_EQ(app::VolumeSerialText(0x1a2b3c4d), "1A2B-3C4D");
    EXPECT_EQ(app::VolumeSerialText(0xbe), "0000-00BE");
}

TEST(ClientId, ThisMachinesIdComesFromItsFactsAndStaysTheSame)
{
    const TMachineFacts facts = TMachineFacts::OfThisMachine();
    EXPECT_FALSE(facts.computerName.isEmpty());
    EXPECT_FALSE(facts.userName.isEmpty());
    EXPECT_TRUE(facts.volumeSerial.isEmpty() || facts.volumeSerial.size() == 9) << facts.volumeSerial.toStdString();
    const QString id = THardwareID().Get();
    EXPECT_EQ(id.size(), 40);
    EXPECT_NE(id, sha1("computer")) << "no longer one id for every machine";
    EXPECT_EQ(THardwareID().Get(), id);
    EXPECT_EQ(app::GetHardwareID(0), id);
}

}  // namespace
