#pragma once
// The application object of a run with a display. An exception that
// reaches the event loop from an event handler is reported (on the error
// stream and in a message box) and the event is dropped: the windows stay
// usable and the program goes on.

#include "app/dialogs/message_dialog.h"

#include <QApplication>

#include <functional>

namespace app {

class TProgramApplication final : public QApplication {
    Q_OBJECT
public:
    TProgramApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // How an exception is shown; a message box unless set (tests record it).
    std::function<void(const QString& message)> OnException;
};

}  // namespace app
