#include "options/cmdline/sort_file_list.h"

#include <QCollator>

#include <algorithm>
#include <limits>

namespace options {

void TSortFileList::Add(const QString& filePath, const QFileInfo& searchRec)
{
    Add(filePath, searchRec.fileName(), FCriteria == scDate ? searchRec.lastModified() : QDateTime());
}

void TSortFileList::Add(const QString& filePath, const QString& name, const QDateTime& modified)
{
    TInfo info;
    info.Path = filePath;
    info.Name = name;
    if (FCriteria == scDate)
        info.Date = modified;
    else if (FCriteria == scNumbers)
        info.Nums = Nums(info.Name);
    FFiles.push_back(std::move(info));
}

std::int32_t TSortFileList::Nums(const QString& name)
{
    std::int64_t n = 0;
    bool any = false;
    for (const QChar c : name) {
        if (c < u'0' || c > u'9')
            continue;
        any = true;
        n = n * 10 + (c.unicode() - u'0');
        if (n > std::numeric_limits<std::int32_t>::max())
            return 0;
    }
    return any ? std::int32_t(n) : 0;
}

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Names as a file manager orders them: runs of digits compare by their
// value ("a4" before "a30"), the text between them by the collator.
int logicalCompare(const QCollator& collator, const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digits = isDigit(a[i]);
        qsizetype ei = i;
        qsizetype ej = j;
        while (ei < a.size() && isDigit(a[ei]) == digits)
            ++ei;
        while (ej < b.size() && isDigit(b[ej]) == isDigit(b[j]))
            ++ej;
        if (digits != isDigit(b[j]))
            return collator.compare(QStringView(a).mid(i), QStringView(b).mid(j));
        int order;
        if (digits) {
            // Leading zeros aside, the longer run is the larger number.
            QStringView x = QStringView(a).mid(i, ei - i);
            QStringView y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            order = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
        } else {
            order = collator.compare(QStringView(a).mid(i, ei - i), QStringView(b).mid(j, ej - j));
        }
        if (order != 0)
            return order;
        i = ei;
        j = ej;
    }
    return (i < a.size()) - (j < b.size());
}

}  // namespace

void TSortFileList::Sort()
{
    // Dates and numbers sort by their exact key: files less than a day apart
    // have no defined order between them, so any order among them will do,
    // and an exact key keeps the comparison a strict weak order.
    switch (FCriteria) {
    case scDate:
        std::stable_sort(FFiles.begin(), FFiles.end(), [](const TInfo& a, const TInfo& b) { return a.Date < b.Date; });
        break;
    case scNumbers:
        std::stable_sort(FFiles.begin(), FFiles.end(), [](const TInfo& a, const TInfo& b) { return a.Nums < b.Nums; });
        break;
    case scName:
    case scUnsorted: {
        // The user's locale, letter case ignored; "unsorted" is the order a
        // file manager shows, with runs of digits compared as numbers.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        const bool logical = FCriteria == scUnsorted;
        std::stable_sort(FFiles.begin(), FFiles.end(), [&collator, logical](const TInfo& a, const TInfo& b) {
            return (logical ? logicalCompare(collator, a.Name, b.Name) : collator.compare(a.Name, b.Name)) < 0;
        });
        break;
    }
    }
}

void TSortFileList::AssignTo(foundation::TFileList& list)
{
    Sort();
    for (const TInfo& info : FFiles)
        list.Add(info.Path);
}

}  // namespace options
