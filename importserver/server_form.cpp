/*
 * Collects the server's log lines and shows them in batches, so that a burst of requests does not
 * redraw the list for each one. AddLog puts a line in FPending and starts a single-shot timer;
 * when it fires, showPending drops the oldest rows, appends the waiting lines through addLine and
 * updates the note in row 0. addLine stores a line's parts under the item's data roles, from which
 * LogLineDelegate paints them. FPending and the timer have no lock, so AddLog must run on the
 * window's thread.
 */
#include "importserver/server_form.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace halvex {

namespace {

// Draws a log line's three parts at their columns, each cut short with an
// ellipsis where it would run into the next one.
class LogLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws background and selection from a copy without text; otherwise the item's
        // tab-joined text would appear beneath the three parts.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        const int left = option.rect.left() + 2;
        if (index.data(TPSTImportServerForm::NoteRole).toBool()) {
            QFont italic = option.font;
            italic.setItalic(true);
            painter->save();
            drawPart(painter, italic, option.palette.color(QPalette::PlaceholderText), index.data().toString(),
                     QRect(left, option.rect.top(), option.rect.right() - left, option.rect.height()));
            painter->restore();
            return;
        }
        // The column constants are for 96 dpi: at 144 dpi the scale is 1.5, which puts the
        // description at 150 and the result at 525 pixels from the row's left edge.
        const qreal scale = (widget ? widget->logicalDpiX() : 96) / 96.0;
        const int description = option.rect.left() + qRound(TPSTImportServerForm::kDescriptionColumn * scale);
        const int result = option.rect.left() + qRound(TPSTImportServerForm::kResultColumn * scale);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);

        painter->save();
        QFont bold = option.font;
        bold.setBold(true);
        drawPart(painter, bold, text, index.data(TPSTImportServerForm::CommandRole).toString(),
                 QRect(left, option.rect.top(), description - left - 4, option.rect.height()));
        drawPart(painter, option.font, text, index.data(TPSTImportServerForm::DescriptionRole).toString(),
                 QRect(description, option.rect.top(), result - description - 4, option.rect.height()));
        const QColor colour =
            selected ? text : TPSTImportServerForm::ResultColour(index.data(TPSTImportServerForm::FailedRole).toBool());
        drawPart(painter, option.font, colour, index.data(TPSTImportServerForm::ResultRole).toString(),
                 QRect(result, option.rect.top(), option.rect.right() - result, option.rect.height()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), QFontMetrics(option.font).height() + 4));
        return size;
    }

private:
    static void drawPart(QPainter* painter, const QFont& font, const QColor& colour, const QString& text,
                         const QRect& rect)
    {
        // A window narrower than a column's start gives a zero or negative width, and that part is
        // then left out.
        if (rect.width() <= 0 || text.isEmpty())
            return;
        painter->setFont(font);
        painter->setPen(colour);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
};

}  // namespace

TPSTImportServerForm::TPSTImportServerForm(QWidget* parent) : QWidget(parent), lstLog(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("PSTImportServerForm"));
    resize(852, 411);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    setFont(font);
    // The view does not take ownership of a delegate, so the list is made its parent to have it
    // deleted.
    lstLog->setItemDelegate(new LogLineDelegate(lstLog));
    lstLog->setSortingEnabled(false);
    lstLog->setUniformItemSizes(true);
    // A result too long for the window ends in an ellipsis; its tool tip holds it whole.
    lstLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstLog);
    tmrShow.setSingleShot(true);
    tmrShow.setInterval(kShowEveryMs);
    connect(&tmrShow, &QTimer::timeout, this, &TPSTImportServerForm::showPending);
}

QColor TPSTImportServerForm::ResultColour(bool failed)
{
    return failed ? QColor(0xFF, 0, 0) : QColor(0, 0, 0x80);
}

void TPSTImportServerForm::AddLog(const QString& command, const QString& description, const QString& result,
                                  bool failed)
{
    FPending.push_back({command, description, result, failed});
    // Lines dropped here never reach the list but still count: 2500 lines within one interval
    // leave 1000 waiting and add 1500 to FLeftOut.
    if (FPending.size() > std::size_t(kShownLines)) {
        FPending.pop_front();
        ++FLeftOut;
    }
    // A running timer is left alone: restarting it for each line would put the display off for as
    // long as lines keep coming faster than the interval.
    if (!tmrShow.isActive())
        tmrShow.start();
}

void TPSTImportServerForm::showPending()
{
    lstLog->setUpdatesEnabled(false);
    const bool hasNote = lstLog->count() > 0 && lstLog->item(0)->data(NoteRole).toBool();
    // The note is not one of the kShownLines, so the list can hold 1001 rows.
    const int lines = lstLog->count() - (hasNote ? 1 : 0);
    // The lines shown that the new ones push out, oldest first.
    const int surplus = std::max(0, lines + int(FPending.size()) - kShownLines);
    // With 990 lines shown and 30 waiting, 20 go. As FPending holds at most kShownLines, the
    // surplus never exceeds the lines shown.
    if (surplus > 0) {
        FLeftOut += surplus;
        // Removal starts below the note, which therefore stays in row 0 and can be reused further
        // down.
        lstLog->model()->removeRows(hasNote ? 1 : 0, surplus);
    }
    for (const Line& line : FPending)
        addLine(line);
    FPending.clear();
    if (FLeftOut > 0) {
        QListWidgetItem* note = hasNote ? lstLog->item(0) : nullptr;
        if (!note) {
            note = new QListWidgetItem;
            // This role is how paint and the next showPending tell the note from a log line.
            note->setData(NoteRole, true);
            note->setFlags(Qt::NoItemFlags);
            lstLog->insertItem(0, note);
        }
        note->setText(tr("%1 earlier lines are not shown").arg(QLocale().toString(FLeftOut)));
    }
    lstLog->scrollToBottom();
    lstLog->setUpdatesEnabled(true);
}

void TPSTImportServerForm::addLine(const Line& line)
{
    // Passing the list to the constructor appends the item at its end, which keeps the lines in
    // order of arrival.
    auto* item = new QListWidgetItem(
        line.command + QLatin1Char('\t') + line.description + QLatin1Char('\t') + line.result, lstLog);
    item->setData(CommandRole, line.command);
    item->setData(DescriptionRole, line.description);
    item->setData(ResultRole, line.result);
    item->setData(FailedRole, line.failed);
    item->setToolTip(line.result);
}

void TPSTImportServerForm::closeEvent(QCloseEvent* event)
{
    // Slots connected directly run before the event is accepted, while the window is still open.
    emit Closed();
    event->accept();
}

}  // namespace halvex
