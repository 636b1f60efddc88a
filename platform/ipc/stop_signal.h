#pragma once
// A one-way switch that ends every wait of the channel at once: each wait
// polls its descriptor beside the socket, so a stopping server does not
// wait out a poll interval on each of its connections.

namespace ipc {

class TStopSignal {
public:
    // Throws EChannelError when the system gives no descriptor.
    TStopSignal();
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // From any thread; stays set.
    void set();
    bool isSet() const;
    // Readable once set.
    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace ipc
