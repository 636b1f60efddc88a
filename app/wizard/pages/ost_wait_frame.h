#pragma once
// What the folders and conversion pages show while the OST opens: a
// caption, a spinner, the time since the frame was made and the memory the
// process holds, the last two refreshed every 450 ms.

#include <QColor>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>

namespace app {

// Twelve segments around a centre that light up one after another towards
// the active colour and fade back one after another.
class TxInfiniteProgress : public QWidget {
    Q_OBJECT
public:
    explicit TxInfiniteProgress(QWidget* parent = nullptr);

    // The cycle's length in ms: each step takes a sixth of it.
    void SetInterval(int value);
    int Interval() const { return FInterval; }
    void SetActive(bool active);
    bool Active() const { return FTimer.isActive(); }
    void SetActiveColor(QColor color) { FColors[2] = color; }
    // Segment width and length for the control's size.
    static QSize SegmentSize(QSize client);

    // One timer tick (public so a test can step the animation).
    void Tick();
    int CurrentSegment() const { return FCurSegment; }
    QColor SegmentColor(int i) const { return FSegments[static_cast<std::size_t>(i)].color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Segment {
        QColor color;
        int step = 0;
    };
    // The segment's colour for its step; true while its cycle runs.
    bool stepSegment(Segment& segment, int direction);

    std::array<Segment, 12> FSegments;
    std::array<QColor, 3> FColors;  // inactive, start, active
    int FCurSegment = 0;
    int FDir = 1;
    int FInterval = 0;
    QTimer FTimer;
};

class TOSTWaitFrame : public QWidget {
    Q_OBJECT
public:
    explicit TOSTWaitFrame(QWidget* parent = nullptr);

    QLabel* lbCaption() const { return m_caption; }
    QLabel* lbMemory() const { return m_memory; }
    QLabel* lbTimeElapsed() const { return m_elapsed; }
    TxInfiniteProgress* Progress() const { return m_progress; }
    // Refreshes the two labels (the timer does so every 450 ms).
    void tmrElapsedTimer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_caption;
    QLabel* m_memory;
    QLabel* m_elapsed;
    TxInfiniteProgress* m_progress;
    QTimer m_timer;
    QElapsedTimer m_start;
    QString FTimeElapsedCaption;
    QString FMemoryUsedCaption;
};

// The process's resident size in bytes (/proc/self/statm); 0 when unknown.
qint64 ResidentMemory();
// "h:mm:ss" of an elapsed time, the hours counted within one day.
QString ElapsedText(qint64 milliseconds);

}  // namespace app
