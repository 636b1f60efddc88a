#pragma once
// The application object of a run with a display. An exception that
// reaches the event loop from an event handler is reported (on the error
// stream and in a message box) and the event is dropped: the windows stay
// usable and the program goes on. Handlers connected to signals catch their
// errors themselves (app/widgets/guarded_handler.h) and report them here:
// one that reaches notify has crossed Qt's frames and left what they held.

#include "app/dialogs/message_dialog.h"

#include <QApplication>

#include <functional>

namespace app {

class TProgramApplication final : public QApplication {
    Q_OBJECT
public:
    TProgramApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error of an event handler through OnException; one that
    // comes while another is shown goes to the error stream only.
    void ReportError(const QString& message);

    // How an exception is shown; a message box unless set (tests record it).
    std::function<void(const QString& message)> OnException;
};

}  // namespace app
