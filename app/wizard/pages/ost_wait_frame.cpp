/*
 * Shows that the program is alive while the OST is being opened: a caption, the memory in use, the
 * time passed and a ring of twelve segments that change colour in turn. One timer refreshes the
 * two texts and another moves the ring by one colour step at a time. Both belong to the interface
 * thread, so they advance only when it handles events.
 */
#include "app/wizard/pages/ost_wait_frame.h"

#include "app/widgets/guarded_handler.h"
#include "app/widgets/translation.h"
#include "foundation/format/value_format.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <unistd.h>

namespace app {

qint64 ResidentMemory()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return 0;
    // The second field of statm counts resident pages, hence the page size: 1200 pages of 4096
    // bytes give 4915200. An unreadable or short file gives 0.
    return fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

QString ElapsedText(qint64 milliseconds)
{
    // The clock starts again after 24 hours. 3725000 ms are 3725 seconds and give "1:02:05"; 25
    // hours give "1:00:00". The hours are not padded.
    const qint64 seconds = (milliseconds / 1000) % (qint64{24} * 3600);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

TxInfiniteProgress::TxInfiniteProgress(QWidget* parent) : QWidget(parent)
{
    FColors = {QColor(0xC0, 0xC0, 0xC0), QColor(0xC0, 0xC0, 0xC0), QColor(0, 0, 0xFF)};
    for (Segment& s : FSegments)
        s.color = FColors[0];
    connect(&FTimer, &QTimer::timeout, this, Guarded([this] { Tick(); }));
    SetInterval(64);
}

void TxInfiniteProgress::SetInterval(int value)
{
    // A colour change is divided into six parts, so the timer gets a sixth of the value in whole
    // milliseconds: 64 gives 10 and 128 gives 21.
    FInterval = value / 6;
    FTimer.setInterval(FInterval);
}

void TxInfiniteProgress::SetActive(bool active)
{
    FTimer.stop();
    for (Segment& s : FSegments)
        s.color = FColors[active ? 1 : 0];
    update();
    if (active)
        FTimer.start();
}

QSize TxInfiniteProgress::SegmentSize(QSize client)
{
    // A client area of 64 by 64 gives 6.78, rounded to 7 and lowered to the even 6, so a segment
    // is 6 wide and 9 high. The lower bound of 2 keeps segments visible in a tiny widget.
    int width = static_cast<int>(std::lround(std::min(client.width(), client.height()) / 3.1459155902616462 / 3));
    width = std::max(width, 2);
    if (width % 2 != 0)
        --width;
    return {width, static_cast<int>(std::lround(width * 3.0 / 2.0))};
}

// Moves one segment a step between two colours, the way forward ending in FColors[2] and the way
// back in FColors[0]. The step runs from 0 to 6, so a red of 192 going to 0 is 96 at step 3 and
// reaches 0 at step 6. False means the step has wrapped to 0 and the segment is done.
bool TxInfiniteProgress::stepSegment(Segment& segment, int direction)
{
    const QColor a = direction > 0 ? FColors[1] : FColors[2];
    const QColor b = direction > 0 ? FColors[2] : FColors[0];
    const int k = segment.step;
    auto channel = [k](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * k / 6.0)); };
    segment.color = QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
    segment.step = (segment.step + 1) % 7;
    return segment.step != 0;
}

void TxInfiniteProgress::Tick()
{
    // Each segment takes 7 ticks, so a sweep of the ring takes 84, about 1.8 seconds at 21 ms.
    // After the last segment the direction turns and the next sweep undoes the colouring.
    if (!stepSegment(FSegments[static_cast<std::size_t>(FCurSegment)], FDir)) {
        if (FCurSegment == 11) {
            FDir = -FDir;
            FCurSegment = 0;
        } else {
            ++FCurSegment;
        }
    }
    update();
}

void TxInfiniteProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize seg = SegmentSize(size());
    const double w = seg.width();
    const double l = seg.height();
    // The radius of a circle 14.4 widths round, which leaves each of the twelve segments 1.2
    // widths. For a width of 6 it is about 13.75, and the segments reach 25.75 from the centre,
    // inside a box of 64.
    const double r = w * 14.4 / (2 * std::numbers::pi);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(-w / 2, -r - w / 2 - l, w, l + w), w / 2, w / 2);
        // Save and restore keep each turn relative to the upright position; otherwise the angles
        // would add up.
        painter.save();
        painter.rotate(i * 30.0);
        painter.fillPath(capsule, FSegments[static_cast<std::size_t>(i)].color);
        painter.restore();
    }
}

TOSTWaitFrame::TOSTWaitFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OSTWaitFrame"));
    setAutoFillBackground(true);
    FTimeElapsedCaption = app::Translate(QStringLiteral("Time elapsed"));
    FMemoryUsedCaption = app::Translate(QStringLiteral("Memory used"));
    m_start.start();
    m_caption = new QLabel(app::Translate(QStringLiteral("Opening OST file...")), this);
    m_caption->setObjectName(QStringLiteral("lbCaption"));
    m_caption->setAlignment(Qt::AlignHCenter);
    QFont big = m_caption->font();
    big.setPixelSize(16);
    m_caption->setFont(big);
    QPalette blue = m_caption->palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0xC0));
    m_caption->setPalette(blue);
    m_memory = new QLabel(app::Translate(QStringLiteral("Memory usage:")), this);
    m_memory->setObjectName(QStringLiteral("lbMemory"));
    m_elapsed = new QLabel(app::Translate(QStringLiteral("Time elapsed:")), this);
    m_elapsed->setObjectName(QStringLiteral("lbTimeElapsed"));
    m_progress = new TxInfiniteProgress(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->SetInterval(128);
    m_progress->SetActiveColor(QColor(0x00, 0x80, 0xC0));
    m_progress->SetActive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_caption);
    layout->addStretch(1);
    layout->addWidget(m_memory);
    layout->addWidget(m_elapsed);
    // Well under a second, so the clock does not skip seconds while events are handled in time.
    m_timer.setInterval(450);
    connect(&m_timer, &QTimer::timeout, this, Guarded([this] { tmrElapsedTimer(); }));
    m_timer.start();
    // Fills in both values at once instead of leaving them out until the first timeout.
    tmrElapsedTimer();
}

void TOSTWaitFrame::tmrElapsedTimer()
{
    m_elapsed->setText(FTimeElapsedCaption + QStringLiteral(": ") + ElapsedText(m_start.elapsed()));
    m_memory->setText(FMemoryUsedCaption + QStringLiteral(": ") + foundation::FormatFileSize(ResidentMemory(), false));
}

void TOSTWaitFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int s = 64;
    // The ring is in no layout, so it is placed here on every resize: centred, but 16 pixels
    // higher. In a frame of 400 by 300 its corner is at 168, 102.
    m_progress->setGeometry(width() / 2 - s / 2, height() / 2 - s / 2 - 16, s, s);
}

}  // namespace app
