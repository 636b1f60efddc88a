/*
 * Turns page views and events into hit objects, queues them and lets a worker thread post them
 * through the hit sender. SetActive builds queue, sender and worker in that order and removes them
 * in reverse, because the worker holds references to the other two. The queue has a lock of its
 * own; the members of TAnalytics have none, so its calls belong on one thread.
 */
#include "app/statistics/analytics.h"

#include "app/statistics/hardware_id.h"
#include "app/statistics/statistics_endpoint.h"

namespace app {

bool TAnalytics::THitQueue::TryEnqueue(std::unique_ptr<TaFact> hit)
{
    {
        std::lock_guard lock(m_mutex);
        // With 100 hits waiting the next one is refused rather than making the window's thread
        // wait.
        if (m_stopped || static_cast<int>(m_hits.size()) >= kQueueCapacity)
            return false;
        m_hits.push_back(std::move(hit));
    }
    m_changed.notify_one();
    return true;
}

std::unique_ptr<TAnalytics::TaFact> TAnalytics::THitQueue::WaitNext()
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping and after each wake-up, so a hit queued earlier is
    // not missed and a spurious wake-up does no harm.
    m_changed.wait(lock, [this] { return m_stopped || !m_hits.empty(); });
    if (m_stopped)
        return nullptr;
    std::unique_ptr<TaFact> hit = std::move(m_hits.front());
    m_hits.pop_front();
    return hit;
}

void TAnalytics::THitQueue::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_hits.clear();
    }
    m_changed.notify_all();
}

// m_thread is declared last in the class, so both references are bound before run() can use them.
TAnalytics::TWorker::TWorker(THitQueue& commandQueue, TGA& ga)
    : FCommandQueue(commandQueue), FGA(ga), m_thread([this] { run(); })
{
}

TAnalytics::TWorker::~TWorker()
{
    // Without this the worker could stay blocked in WaitNext and the join would not return.
    Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TAnalytics::TWorker::Stop()
{
    // The queue stops handing out hits and the post in flight ends now.
    FCommandQueue.Stop();
    // Comes after the queue's stop: a worker released from its post then finds no further hit to
    // start on.
    FGA.Abort();
}

void TAnalytics::TWorker::run()
{
    while (std::unique_ptr<TaFact> hit = FCommandQueue.WaitNext())
        hit->Send(FGA);
}

TAnalytics::TAnalytics(QString product) : FAppID(std::move(product)) {}

TAnalytics::~TAnalytics()
{
    SetActive(false);
}

void TAnalytics::SetActive(bool value)
{
    FActive = value;
    if (!value) {
        // First, as its destructor joins the thread that still uses the queue and the sender.
        FWorker.reset();
        FQueue.reset();
        FGA.reset();
        return;
    }
    if (FWorker)
        return;
    if (!StatisticsEndpointProblem(m_settings.Endpoint).isEmpty()) {
        FActive = false;
        return;
    }
    FQueue = std::make_unique<THitQueue>();
    FGA = std::make_unique<TGA>(FAppID, m_settings, THardwareID().Get());
    FWorker = std::make_unique<TWorker>(*FQueue, *FGA);
}

void TAnalytics::Activate(foundation::IXMLIni& registry)
{
    bool opened = false;
    if (!registry.OpenKey(QStringLiteral("Software\\Fennick\\Options"), false, opened) || !opened)
        return;
    qint32 optIn = 0;
    // Filled as a copy, so that a read failing halfway leaves the current settings untouched.
    TStatisticsSettings settings = m_settings;
    if (!registry.ReadInteger(QStringLiteral("cbProgramImprovement"), 0, optIn) ||
        !registry.ReadString(QStringLiteral("StatisticsEndpoint"), QString(), settings.Endpoint) ||
        !registry.ReadString(QStringLiteral("StatisticsPropertyId"), QString(), settings.PropertyId))
        return;
    m_settings = settings;
    SetActive(optIn == 1);
}

void TAnalytics::sendEvent(const QString& category, const QString& event, int value)
{
    if (FActive)
        enqueue(std::make_unique<TaEvent>(category, event, value));
}

void TAnalytics::sendPageview(const QString& page, const QString& caption)
{
    if (FActive)
        enqueue(std::make_unique<TaPageview>(page, caption));
}

void TAnalytics::enqueue(std::unique_ptr<TaFact> hit)
{
    // FQueue exists here because both callers test FActive first. Switching off on a refusal also
    // drops the waiting hits and joins the worker.
    if (!FQueue->TryEnqueue(std::move(hit)))
        SetActive(false);
}

}  // namespace app
