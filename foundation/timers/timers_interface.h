#pragma once
// Named one-shot timers on the window's thread, addressed by handle or by
// name, so that an object can schedule a callback without owning a timer.

#include "foundation/object_method.h"

#include <QFlags>
#include <QString>
#include <QtGlobal>

namespace foundation {

enum class TTimerOptionType : unsigned {
    toReset = 1,  // re-arm a timer of the same name instead of keeping it
};
Q_DECLARE_FLAGS(TTimerOptions, TTimerOptionType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTimerOptions)

// What a handler is told about the timer that fired. A copy: the timer itself
// may be deleted or re-armed by the handler.
struct TTimerEvent {
    quintptr handle = 0;
    QString name;
    int interval = 0;
};

using TNotifyEvent = ObjectMethod<void(const TTimerEvent& sender)>;

class ITimers {
public:
    virtual ~ITimers() = default;
    // Runs event once, interval milliseconds from now, and returns the timer's
    // handle. A pending timer of the same name (ignoring case) is kept as it
    // is unless options hold toReset, which re-arms it with this interval and
    // event. An empty name always makes a new timer.
    virtual quintptr AddTimer(int interval, TNotifyEvent event, const QString& name = {},
                              TTimerOptions options = {}) = 0;
    virtual void DelTimer(quintptr handle) = 0;
    virtual void DelTimer(const QString& name) = 0;
    // Deletes every timer whose handler belongs to obj.
    virtual void DelTimers(const void* obj) = 0;
};

// The program-wide timers, set by their owner (the project data module) for
// as long as they live; null otherwise.
ITimers* programTimers();
void setProgramTimers(ITimers* timers);

}  // namespace foundation
