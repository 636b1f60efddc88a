#pragma once
// The usage-statistics client: page views and events of the wizard, posted
// by a worker thread fed from a queue of at most 100 hits.
//
// It is created switched off, and while off nothing exists that could send:
// no queue, no hit sender, no worker thread, no network handle. It can only
// be switched on with settings that name an allowed endpoint (see
// StatisticsEndpointProblem); the program never names one, so by default it
// stays silent. Switching off stops the worker before its next hit and
// aborts the one in flight; hits still queued are dropped.

#include "app/statistics/hit_sender.h"
#include "foundation/xml/xml_ini.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace app {

class TAnalytics {
public:
    static constexpr int kQueueCapacity = 100;

    // A queued hit; sent by the worker through the hit sender.
    class TaFact {
    public:
        virtual ~TaFact() = default;
        virtual void Send(TGA& ga) const = 0;
    };
    class TaEvent final : public TaFact {
    public:
        TaEvent(QString category, QString event, int value)
            : FCategory(std::move(category)), FEvent(std::move(event)), FValue(value)
        {
        }
        void Send(TGA& ga) const override { ga.sendEvent(FCategory, FEvent, FValue); }

    private:
        QString FCategory;
        QString FEvent;
        int FValue;
    };
    class TaPageview final : public TaFact {
    public:
        TaPageview(QString page, QString caption) : FPage(std::move(page)), FCaption(std::move(caption)) {}
        void Send(TGA& ga) const override { ga.sendPageView(FPage, FCaption); }

    private:
        QString FPage;
        QString FCaption;
    };

    // The bounded queue between the window's thread and the worker.
    class THitQueue {
    public:
        // False, and the hit dropped, when kQueueCapacity hits are waiting.
        bool TryEnqueue(std::unique_ptr<TaFact> hit);
        // Blocks until a hit arrives or Stop(); null after Stop().
        std::unique_ptr<TaFact> WaitNext();
        void Stop();

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<std::unique_ptr<TaFact>> m_hits;
        bool m_stopped = false;
    };

    // Takes hits off the queue and posts them, one at a time.
    class TWorker {
    public:
        // Starts the thread at once; queue and ga must outlive the worker.
        TWorker(THitQueue& commandQueue, TGA& ga);
        // Stops and joins.
        ~TWorker();
        TWorker(const TWorker&) = delete;
        TWorker& operator=(const TWorker&) = delete;

        void Stop();

    private:
        void run();

        THitQueue& FCommandQueue;
        TGA& FGA;
        std::thread m_thread;
    };

    explicit TAnalytics(QString product);
    ~TAnalytics();
    TAnalytics(const TAnalytics&) = delete;
    TAnalytics& operator=(const TAnalytics&) = delete;

    // Where hits would go; takes effect at the next switch-on.
    void SetSettings(TStatisticsSettings settings) { m_settings = std::move(settings); }

    // On only with an allowed endpoint; otherwise the client stays off.
    void SetActive(bool value);
    bool Active() const { return FActive; }
    // Whether a worker thread exists (it does exactly while on).
    bool HasWorker() const { return FWorker != nullptr; }

    // The user's opt-in: on exactly when the registry key
    // "Software\Fennick\Options" has the integer "cbProgramImprovement" 1 and
    // a non-empty "StatisticsEndpoint" (with "StatisticsPropertyId"). A key
    // or value that cannot be read leaves the state as it is. Nothing in the
    // program calls it.
    void Activate(foundation::IXMLIni& registry);

    // Queue one hit when on; nothing at all when off. A full queue switches
    // the client off.
    void sendEvent(const QString& category, const QString& event, int value);
    void sendPageview(const QString& page, const QString& caption);

private:
    void enqueue(std::unique_ptr<TaFact> hit);

    bool FActive = false;
    QString FAppID;
    TStatisticsSettings m_settings;
    std::unique_ptr<THitQueue> FQueue;
    std::unique_ptr<TGA> FGA;
    std::unique_ptr<TWorker> FWorker;
};

}  // namespace app
