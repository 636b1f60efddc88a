#pragma once
// Connections that have not sent anything yet wait here, without a thread or
// a slot of their own, until their first bytes come: a peer that connects
// and says nothing holds one descriptor for a few seconds and no more. The
// room polls the listener beside them, takes in each new connection, closes
// those that stay silent past the bound and, when it is full, the one that
// has waited longest, so that one who just came still gets in.

#include "platform/ipc/socket_channel.h"

#include <deque>
#include <memory>
#include <vector>

namespace ipc {

class TWaitingRoom {
public:
    // silentMs: how long a connection may wait for its first bytes;
    // capacity: how many may wait at once.
    TWaitingRoom(int silentMs, std::size_t capacity);

    struct Events {
        // Connections whose first bytes came, in the order they came in.
        std::vector<std::unique_ptr<TSocketChannel>> ready;
        // Peers of other users, refused and closed.
        std::vector<uid_t> refusedUsers;
        // Closed for their silence, or to make room.
        std::size_t dropped = 0;
    };
    // Waits up to timeoutMs for the listener or a waiting connection; stop
    // ends the wait at once.
    Events wait(TListener& listener, int timeoutMs, const TStopSignal* stop);
    std::size_t size() const { return m_waiting.size(); }

private:
    struct Waiting {
        std::unique_ptr<TSocketChannel> channel;
        Clock::time_point since;
    };
    int m_silentMs;
    std::size_t m_capacity;
    std::deque<Waiting> m_waiting;  // oldest first
};

}  // namespace ipc
