#pragma once
// The import server's window: one line per request it handled.

#include <QWidget>

class QListWidget;

namespace halvex {

class TPSTImportServerForm : public QWidget {
    Q_OBJECT
public:
    explicit TPSTImportServerForm(QWidget* parent = nullptr);
    // Appends "command  description  result"; a failed request's result in red.
    void AddLog(const QString& command, const QString& description, const QString& result, bool failed);

signals:
    // The user closed the window: the server stops.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* lstLog;
};

}  // namespace halvex
