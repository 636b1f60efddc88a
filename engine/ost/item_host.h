#pragma once
// What a message object needs of the folder it was read from, handed to it
// when it is made: the file's lock, which every libpff call on the file
// holds; the folder's slot for it; and the code page the file declares for
// the 8-bit texts of messages that declare none. The folder is the host of
// its messages, and of the mails their attachments carry; an item knows its
// folder and file only through this.

namespace engine {

class TItemHost {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Whether the host keeps its message objects when nobody holds them.
    virtual bool Cached() const = 0;
    // Destroys the message object in that slot, if any.
    virtual void freeItem(int index) = 0;
    // The code page the file declares; 0 when it declares none.
    virtual int StoreCodePage() const = 0;

protected:
    ~TItemHost() = default;
};

// Holds a host's lock for a scope; no lock for an item without host.
class TItemHostLock {
public:
    explicit TItemHostLock(TItemHost* host) : m_host(host)
    {
        if (m_host)
            m_host->Lock();
    }
    ~TItemHostLock()
    {
        if (m_host)
            m_host->Unlock();
    }
    TItemHostLock(const TItemHostLock&) = delete;
    TItemHostLock& operator=(const TItemHostLock&) = delete;

private:
    TItemHost* m_host;
};

}  // namespace engine
