#pragma once
// The named timers service: a list of one-shot entries examined from one Qt
// timer on the thread that created the service.
//
// An entry is due at the first check at which its interval less 50 ms has
// passed since it was armed; checks run every max(100 ms, the shortest armed
// interval) while any entry is armed. A fired entry is deleted after its
// handler, also when the handler throws, unless the handler re-armed it.

#include "foundation/timers/timers_interface.h"

#include <QTimer>

#include <exception>
#include <functional>
#include <map>

namespace foundation {

class TTimers final : public ITimers {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;
    // Receives an exception thrown by a handler (the program's error report).
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    explicit TTimers(Clock clock = {});
    ~TTimers() override;
    TTimers(const TTimers&) = delete;
    TTimers& operator=(const TTimers&) = delete;

    quintptr AddTimer(int interval, TNotifyEvent event, const QString& name = {}, TTimerOptions options = {}) override;
    void DelTimer(quintptr handle) override;
    void DelTimer(const QString& name) override;
    void DelTimers(const void* obj) override;

    void setExceptionHandler(ExceptionHandler handler) { m_onException = std::move(handler); }

    // Fires every entry that is due now; the Qt timer calls it, and tests call
    // it with a clock of their own.
    void check();
    // The period of the checks in milliseconds; 0 while nothing is armed.
    int checkPeriod() const;
    int pendingCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        QString name;
        int interval = 0;
        TNotifyEvent handler;
        bool enabled = false;
        qint64 armedAt = 0;
        bool firing = false;
        bool deleteAfterFiring = false;
    };

    std::map<quintptr, Entry>::iterator findByName(const QString& name);
    bool isDue(const Entry& entry, qint64 now) const;
    void fire(quintptr handle);
    void updateTicker();

    Clock m_clock;
    ExceptionHandler m_onException;
    std::map<quintptr, Entry> m_entries;  // by handle, so in order of creation
    quintptr m_nextHandle = 0;
    QTimer m_ticker;
};

}  // namespace foundation
