/*
 * Runs one-shot callbacks from a map of entries that a single Qt timer examines. AddTimer arms an
 * entry, and updateTicker() sets the Qt timer to the period that checkPeriod() works out; on each
 * tick check() collects the due handles and fire() runs them one by one. Handlers may add, re-arm
 * or delete timers while they run, so an entry is looked up again by its handle once a handler has
 * returned. updateTicker() has to follow each change of the armed set.
 */
#include "foundation/timers/timers.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace foundation {

namespace {

ITimers* g_programTimers = nullptr;

constexpr int kEarlyMs = 50;
constexpr int kShortestPeriodMs = 100;

qint64 monotonicMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void reportToLog(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("timer handler failed: %s", e.what());
    } catch (...) {
        qWarning("timer handler failed");
    }
}

}  // namespace

ITimers* programTimers()
{
    return g_programTimers;
}
void setProgramTimers(ITimers* timers)
{
    g_programTimers = timers;
}

TTimers::TTimers(Clock clock) : m_clock(clock ? std::move(clock) : Clock(monotonicMs)), m_onException(reportToLog)
{
    // The connection needs no context object: m_ticker is a member, so the connection ends
    // together with this object.
    QObject::connect(&m_ticker, &QTimer::timeout, [this] { check(); });
}

TTimers::~TTimers() = default;

std::map<quintptr, TTimers::Entry>::iterator TTimers::findByName(const QString& name)
{
    if (name.isEmpty())
        return m_entries.end();
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const auto& item) { return item.second.name.compare(name, Qt::CaseInsensitive) == 0; });
}

quintptr TTimers::AddTimer(int interval, TNotifyEvent event, const QString& name, TTimerOptions options)
{
    auto found = findByName(name);
    // An entry whose handler is running is still in the map, so that handler needs toReset to
    // schedule its own name again.
    if (found != m_entries.end() && !options.testFlag(TTimerOptionType::toReset))
        return found->first;
    if (found == m_entries.end()) {
        // Handles count up from 0, so 0 is a valid handle.
        found = m_entries.emplace(m_nextHandle++, Entry{}).first;
        found->second.name = name;
    }
    Entry& entry = found->second;
    // Re-armed from its own handler: it survives the end of that handler.
    entry.deleteAfterFiring = false;
    entry.interval = interval;
    entry.handler = std::move(event);
    entry.enabled = true;
    entry.armedAt = m_clock();
    updateTicker();
    return found->first;
}

void TTimers::DelTimer(quintptr handle)
{
    // A handler may delete its own timer: fire() holds its own copy of the
    // handler, so erasing the entry here is safe.
    if (m_entries.erase(handle) != 0)
        updateTicker();
}

void TTimers::DelTimer(const QString& name)
{
    const auto found = findByName(name);
    if (found != m_entries.end()) {
        m_entries.erase(found);
        updateTicker();
    }
}

void TTimers::DelTimers(const void* obj)
{
    std::erase_if(m_entries, [obj](const auto& item) { return item.second.handler.object() == obj; });
    updateTicker();
}

bool TTimers::isDue(const Entry& entry, qint64 now) const
{
    // With an interval of 200, an entry armed at 1000 is due from 1150 on. The firing test keeps a
    // handler that runs an event loop from being entered again by a nested check.
    return entry.enabled && !entry.firing && now - entry.armedAt >= qint64(entry.interval) - kEarlyMs;
}

void TTimers::check()
{
    const qint64 now = m_clock();
    std::vector<quintptr> due;
    for (const auto& [handle, entry] : m_entries) {
        if (isDue(entry, now))
            due.push_back(handle);
    }
    // An earlier handler may have deleted or re-armed a later entry.
    for (quintptr handle : due) {
        const auto found = m_entries.find(handle);
        if (found != m_entries.end() && isDue(found->second, now))
            fire(handle);
    }
    updateTicker();
}

void TTimers::fire(quintptr handle)
{
    Entry& entry = m_entries.at(handle);
    entry.enabled = false;
    entry.firing = true;
    entry.deleteAfterFiring = true;
    const TNotifyEvent handler = entry.handler;
    const TTimerEvent sender{handle, entry.name, entry.interval};

    std::exception_ptr error;
    try {
        if (handler.isAssigned())
            handler(sender);
    } catch (...) {
        error = std::current_exception();
    }

    // The handler may have deleted the entry, or re-armed it with toReset.
    const auto found = m_entries.find(handle);
    if (found != m_entries.end()) {
        found->second.firing = false;
        if (found->second.deleteAfterFiring)
            m_entries.erase(found);
    }
    // Reported last, when the entry is already removed or re-armed, so the exception handler meets
    // a settled map.
    if (error)
        m_onException(error);
}

int TTimers::checkPeriod() const
{
    int shortest = 0;
    for (const auto& [handle, entry] : m_entries) {
        // An interval of 0 counts as 1, because a result of 0 means that nothing is armed.
        // Intervals of 40 and 250 give a period of 100.
        if (entry.enabled && (shortest == 0 || entry.interval < shortest))
            shortest = std::max(entry.interval, 1);
    }
    return shortest == 0 ? 0 : std::max(shortest, kShortestPeriodMs);
}

void TTimers::updateTicker()
{
    // Starting a running timer would begin its wait anew and delay entries already armed, so it is
    // left alone while the period fits. With a period of 250, an entry of 250 armed 100 ms after a
    // tick has waited 150 at the next one, short of 200, and fires at the one after.
    const int period = checkPeriod();
    if (period == 0) {
        m_ticker.stop();
    } else if (!m_ticker.isActive() || m_ticker.interval() != period) {
        m_ticker.start(period);
    }
}

}  // namespace foundation
