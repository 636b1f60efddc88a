#pragma once
// The wizard's list of steps on the left: one line per page, the active one
// highlighted. A caption "Group\Page" puts the page under a group heading,
// whose pages show only while one of them is selected. A click on a line
// asks the changing handler first, then selects the line.

#include "foundation/xml/xml_node.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

class TxWizardBox : public QWidget {
    Q_OBJECT
public:
    using TChangingEvent = std::function<void(TxWizardBox& sender, int oldIndex, int newIndex, bool& allow)>;
    using TChangeEvent = std::function<void(TxWizardBox& sender)>;

    static constexpr int cHeight = 32;
    static constexpr int cVSpace = 16;

    explicit TxWizardBox(QWidget* parent = nullptr);

    void Clear();
    void Add(const QString& caption, const foundation::TxmlNode* page);
    int Count() const;
    QString Caption(int index) const;
    // The page of an entry; null for a group heading.
    const foundation::TxmlNode* Page(int index) const;
    bool IsHeading(int index) const;
    // The entry of the page; -1 when it is not listed.
    int IndexOf(const foundation::TxmlNode* page) const;

    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int index);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    // The entries drawn, top to bottom, as (entry, text shown).
    std::vector<std::pair<int, QString>> DrawnLines() const;

    QColor FBackgroundColor;
    QColor FActiveFontColor = Qt::black;
    QColor FInactiveFontColor = Qt::black;
    TChangingEvent FOnChanging;
    TChangeEvent FOnChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Entry {
        QString caption;
        const foundation::TxmlNode* page = nullptr;
        bool heading = false;
    };
    void rebuildHeadings();
    QString openGroup() const;

    std::vector<Entry> FPages;
    int FPageIndex = -1;
    int FUpdateCount = 0;
};

}  // namespace app
