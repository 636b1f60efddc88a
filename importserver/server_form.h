#pragma once
// The import server's window: one line per request it handled, the command
// in bold, then the description and the result each at its own column (100
// and 350 pixels at 96 dpi, wider on a denser screen); the result in navy,
// a failure's in red.
//
// A conversion sends a request per folder and item, thousands a second:
// the window keeps the last kShownLines of them, under a note of how many
// went before, and takes new lines in ten times a second, so that what it
// costs per request does not grow with the run.

#include <QTimer>
#include <QWidget>

#include <deque>

class QListWidget;

namespace halvex {

class TPSTImportServerForm : public QWidget {
    Q_OBJECT
public:
    // What a line holds, beside its plain text.
    enum LineRole { CommandRole = Qt::UserRole, DescriptionRole, ResultRole, FailedRole, NoteRole };
    static constexpr int kShownLines = 1000;
    static constexpr int kShowEveryMs = 100;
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
    struct Line {
        QString command;
        QString description;
        QString result;
        bool failed = false;
    };
    void showPending();
    void addLine(const Line& line);

    QListWidget* lstLog;
    QTimer tmrShow;
    std::deque<Line> FPending;  // at most kShownLines
    qint64 FLeftOut = 0;        // lines that are not shown, also of FPending
};

}  // namespace halvex
