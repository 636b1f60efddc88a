/*
 * One call of wait makes one pass: it polls the listener, the stop signal and the silent
 * connections together, sorts out those that spoke or ran out of time, then takes in new ones.
 * m_waiting carries the rest to the next call, oldest first. Silence is judged only inside wait,
 * so the caller has to keep calling it.
 */
#include "platform/ipc/waiting_room.h"

#include "platform/ipc/stop_signal.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace ipc {

TWaitingRoom::TWaitingRoom(int silentMs, std::size_t capacity)
    : m_silentMs(silentMs), m_capacity(std::max<std::size_t>(1, capacity))
{
}

TWaitingRoom::Events TWaitingRoom::wait(TListener& listener, int timeoutMs, const TStopSignal* stop)
{
    Events events;
    const auto now = Clock::now();
    int timeout = timeoutMs;
    // The oldest connection runs out first, so its bound may shorten the poll. With 800 ms left
    // and a timeoutMs of 5000 the poll gets 801: the extra one makes up for the rounding down.
    if (!m_waiting.empty()) {
        const auto first = m_waiting.front().since + std::chrono::milliseconds(m_silentMs);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - now).count();
        timeout = int(std::clamp<long long>(left + 1, 0, timeoutMs == kNoTimeout ? 1 << 30 : timeoutMs));
    }
    std::vector<pollfd> p;
    p.reserve(m_waiting.size() + 2);
    p.push_back({listener.fd(), POLLIN, 0});
    // poll passes over a negative descriptor, so without a stop signal the slot stays and
    // connection i is still found at i + 2.
    p.push_back({stop ? stop->fd() : -1, POLLIN, 0});
    for (const Waiting& w : m_waiting)
        p.push_back({w.channel->fd(), POLLIN, 0});
    if (::poll(p.data(), nfds_t(p.size()), timeout) < 0 && errno != EINTR)
        return events;
    if (p[1].revents != 0)
        return events;
    const auto after = Clock::now();
    std::deque<Waiting> still;
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        Waiting& w = m_waiting[i];
        if (p[i + 2].revents != 0) {
            // A peer that closes without a word needs no thread to see it go.
            if (w.channel->hasBytes())
                events.ready.push_back(std::move(w.channel));
            else
                ++events.dropped;
        } else if (after - w.since >= std::chrono::milliseconds(m_silentMs)) {
            ++events.dropped;
        } else {
            still.push_back(std::move(w));
        }
    }
    m_waiting = std::move(still);
    if (p[0].revents != 0) {
        // The connections that are there, up to a roomful: a flood of them is
        // taken in and judged here, not left in the system's queue.
        for (std::size_t n = 0; n < m_capacity; ++n) {
            TListener::Accepted accepted = listener.accept(0);
            if (accepted.refused) {
                events.refusedUsers.push_back(accepted.peerUid);
                continue;
            }
            if (!accepted.channel)
                break;
            // With a capacity of 3, two waiting and three new, the first fits and the next two
            // push out the two old ones.
            if (m_waiting.size() >= m_capacity) {
                m_waiting.pop_front();
                ++events.dropped;
            }
            m_waiting.push_back({std::move(accepted.channel), after});
        }
    }
    return events;
}

}  // namespace ipc
