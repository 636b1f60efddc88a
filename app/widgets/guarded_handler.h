#pragma once
// Event handlers connected to Qt's signals, with their errors caught where
// they run. Qt is built without exceptions: one thrown in a handler that
// travels up through Qt's frames to TProgramApplication::notify skips their
// clean-up, and what they hold (the copy of the mouse event a click is
// delivered with, say) is never freed. Guarded(handler) catches the error in
// the slot itself, before Qt's frames, and reports it as the application
// reports any error of a handler; the window stays usable.
//   connect(button, &QPushButton::clicked, this, Guarded([this] { Run(); }));

#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

namespace app {

// Reports an error a handler threw (the application's message box, or the
// error stream without one).
void ReportHandlerError(const QString& message);

template <typename Handler>
class TGuardedHandler {
public:
    explicit TGuardedHandler(Handler handler) : m_handler(std::move(handler)) {}

    // Takes the signal's arguments the handler takes, as a slot does.
    template <typename... Args>
    requires std::invocable<Handler&, Args...>
    void operator()(Args&&... args)
    {
        QString message;
        try {
            std::invoke(m_handler, std::forward<Args>(args)...);
            return;
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = QStringLiteral("Unknown error");
        }
        // Out of the catch block: the report may run an event loop.
        ReportHandlerError(message);
    }

private:
    Handler m_handler;
};

template <typename Handler>
TGuardedHandler<std::decay_t<Handler>> Guarded(Handler&& handler)
{
    return TGuardedHandler<std::decay_t<Handler>>(std::forward<Handler>(handler));
}

}  // namespace app
