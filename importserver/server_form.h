#pragma once
// The import server's window: one line per request it handled, the command
// in bold, then the description and the result each at its own column (100
// and 350 pixels at 96 dpi, wider on a denser screen); the result in navy,
// a failure's in red.

#include <QWidget>

class QListWidget;

namespace halvex {

class TPSTImportServerForm : public QWidget {
    Q_OBJECT
public:
    // What a line holds, beside its plain text.
    enum LineRole { CommandRole = Qt::UserRole, DescriptionRole, ResultRole, FailedRole };
    static constexpr int kDescriptionColumn = 100;
    static constexpr int kResultColumn = 350;

    explicit TPSTImportServerForm(QWidget* parent = nullptr);
    void AddLog(const QString& command, const QString& description, const QString& result, bool failed);
    QListWidget* List() const { return lstLog; }
    // The colour a result is drawn in.
    static QColor ResultColour(bool failed);

signals:
    // The user closed the window: the server stops.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* lstLog;
};

}  // namespace halvex
