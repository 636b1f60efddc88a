/*
 * Draws the wizard's list of pages, where a caption such as "A\x" puts page "x" under the heading
 * "A" and only the current page's group is unfolded. Add stores the pages in order and has the
 * missing headings put between them; openGroup derives the open group from FPageIndex, and
 * DrawnLines turns both into the visible lines. Painting and mouse presses share DrawnLines, so a
 * press finds the line that was drawn there. Page indexes count headings too.
 */
#include "app/wizard/wizard_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

// The first backslash divides: "A\B\C" belongs to "A". A caption without one has no group.
QString groupOf(const QString& caption)
{
    const int slash = caption.indexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : caption.left(slash);
}

}  // namespace

TxWizardBox::TxWizardBox(QWidget* parent) : QWidget(parent)
{
    FBackgroundColor = palette().color(QPalette::Button);
    setMouseTracking(false);
}

void TxWizardBox::Clear()
{
    FPages.clear();
    FPageIndex = -1;
    update();
}

void TxWizardBox::Add(const QString& caption, const foundation::TxmlNode* page)
{
    FPages.push_back({caption, page, false});
    // This may insert a heading, which shifts indexes: adding "A\x" to an empty box leaves "A" at
    // 0 and the page at 1.
    rebuildHeadings();
    update();
}

int TxWizardBox::Count() const
{
    return static_cast<int>(FPages.size());
}

QString TxWizardBox::Caption(int index) const
{
    return index >= 0 && index < Count() ? FPages[index].caption : QString();
}

const foundation::TxmlNode* TxWizardBox::Page(int index) const
{
    return index >= 0 && index < Count() ? FPages[index].page : nullptr;
}

bool TxWizardBox::IsHeading(int index) const
{
    return index >= 0 && index < Count() && FPages[index].heading;
}

int TxWizardBox::IndexOf(const foundation::TxmlNode* page) const
{
    // Inserted headings hold a null page, so a null argument must give -1 and not the first
    // heading.
    for (int i = 0; i < Count(); ++i)
        if (page && FPages[i].page == page)
            return i;
    return -1;
}

void TxWizardBox::SetPageIndex(int index)
{
    FPageIndex = index;
    update();
}

void TxWizardBox::EndUpdate()
{
    if (--FUpdateCount <= 0) {
        FUpdateCount = 0;
        update();
    }
}

// Every group gets a heading line before its first page.
void TxWizardBox::rebuildHeadings()
{
    QString previous;
    for (int i = 0; i < Count(); ++i) {
        const QString group = groupOf(FPages[i].caption);
        // A heading's caption is its group's name; remembering it keeps the pages right below from
        // getting a second heading.
        if (FPages[i].heading || group.isEmpty() || group == previous) {
            previous = FPages[i].heading ? FPages[i].caption : group;
            continue;
        }
        previous = group;
        bool listed = false;
        // A group that returns after other pages has its heading further up already. An ordinary
        // page captioned "A" ahead of "A\x" becomes the heading and keeps its page pointer.
        for (int j = 0; j < i; ++j) {
            if (FPages[j].caption == group) {
                FPages[j].heading = true;
                listed = true;
            }
        }
        if (listed)
            continue;
        FPages.insert(FPages.begin() + i, Entry{group, nullptr, true});
        // Entries from i on have moved down by one, so the selection moves along with its page.
        if (FPageIndex >= i)
            ++FPageIndex;
        // Steps over the page just pushed to i + 1, which now has its heading.
        ++i;
    }
}

QString TxWizardBox::openGroup() const
{
    int selected = FPageIndex;
    if (IsHeading(selected) && selected + 1 < Count())
        ++selected;
    const QString group = groupOf(Caption(selected));
    // The closing backslash keeps group "A" from matching pages of "AB". With no selection, or a
    // page outside any group, the result is empty and no group is open.
    return group.isEmpty() ? QString() : group + QLatin1Char('\\');
}

// Pairs each visible line's index in FPages with its text. For "A", "A\x", "B", "B\y" with "A\x"
// selected, the lines are (0, "A"), (1, "x") and (2, "B").
std::vector<std::pair<int, QString>> TxWizardBox::DrawnLines() const
{
    std::vector<std::pair<int, QString>> lines;
    const QString open = openGroup();
    for (int i = 0; i < Count(); ++i) {
        const QString& caption = FPages[i].caption;
        if (caption.contains(QLatin1Char('\\'))) {
            if (open.isEmpty() || !caption.startsWith(open))
                continue;
            lines.emplace_back(i, caption.mid(open.size()));
        } else {
            lines.emplace_back(i, caption);
        }
    }
    return lines;
}

void TxWizardBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FBackgroundColor);
    if (FPageIndex < 0)
        return;
    // The same step as in openGroup: a selected heading passes the highlight on to its first page.
    int selected = FPageIndex;
    if (IsHeading(selected) && selected + 1 < Count())
        ++selected;
    const QString open = openGroup();
    int line = 0;
    for (const auto& [index, text] : DrawnLines()) {
        const bool grouped = FPages[index].caption.contains(QLatin1Char('\\'));
        QRect box(24, line * cHeight + cVSpace, width() - 1 - 24, cHeight);
        QFont lineFont = font();
        lineFont.setBold(index == selected || FPages[index].heading);
        painter.setFont(lineFont);
        if (index == selected) {
            const QRect highlight = box.adjusted(-8, 1, 0, -1);
            // 0xFFE6CC as stored (blue in the high byte).
            const QColor fill(0xCC, 0xE6, 0xFF);
            painter.fillRect(highlight, fill);
            QColor bar = palette().color(QPalette::Highlight);
            // Same hue and saturation at four fifths of the lightness: 0.5 becomes 0.4.
            bar = QColor::fromHslF(bar.hslHueF(), bar.hslSaturationF(), bar.lightnessF() * 0.8);
            painter.fillRect(QRect(highlight.left(), highlight.top(), 6, highlight.height()), bar);
            painter.setPen(FActiveFontColor);
        } else {
            painter.setPen(FInactiveFontColor);
        }
        QRect textBox = box.adjusted(grouped ? 16 : 0, 0, 0, 0);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (FPages[index].heading) {
            // The expand mark: open for the open group, closed otherwise.
            const int x = textBox.left() + painter.fontMetrics().horizontalAdvance(text) + 8;
            const int y = textBox.center().y();
            QPainterPath mark;
            if (open == FPages[index].caption + QLatin1Char('\\')) {
                mark.moveTo(x, y - 2);
                mark.lineTo(x + 8, y - 2);
                mark.lineTo(x + 4, y + 3);
            } else {
                mark.moveTo(x + 2, y - 4);
                mark.lineTo(x + 7, y);
                mark.lineTo(x + 2, y + 4);
            }
            mark.closeSubpath();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(mark, FInactiveFontColor);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        ++line;
    }
}

void TxWizardBox::mousePressEvent(QMouseEvent* event)
{
    const int line = (static_cast<int>(event->position().y()) - cVSpace) / cHeight;
    const auto lines = DrawnLines();
    if (event->position().y() < cVSpace || line < 0 || line >= static_cast<int>(lines.size()))
        return;
    int target = lines[line].first;
    if (target == FPageIndex)
        return;
    // A heading is not a target itself: pressing "A" opens its group at the first page.
    if (IsHeading(target) && target + 1 < Count())
        ++target;
    bool allow = true;
    // Runs before anything changes; the handler refuses the move by clearing allow.
    if (FOnChanging)
        FOnChanging(*this, FPageIndex, target, allow);
    if (!allow)
        return;
    const int old = FPageIndex;
    SetPageIndex(target);
    if (FOnChange) {
        try {
            FOnChange(*this);
        } catch (...) {
            // FOnChange runs with the new index already set. If it throws, the old selection comes
            // back before the exception goes on.
            SetPageIndex(old);
            throw;
        }
    }
}

}  // namespace app
