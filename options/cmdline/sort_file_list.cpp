#include "options/cmdline/sort_file_list.h"

#include <QCollator>

#include <algorithm>
#include <limits>

void TSortFileList::Add(const QString& filePath, const QFileInfo& searchRec)
{
    TInfo info;
    info.Path = filePath;
    info.Name = searchRec.fileName();
    if (FCriteria == scDate)
        info.Date = searchRec.lastModified();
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

void TSortFileList::Sort()
{
    // Dates and numbers sort by their exact key: files less than a day apart
    // have no defined order between them, so any order among them will do,
    // and an exact key keeps the comparison a strict weak order.
    switch (FCriteria) {
    case scDate:
        std::stable_sort(FFiles.begin(), FFiles.end(),
                         [](const TInfo& a, const TInfo& b) { return a.Date < b.Date; });
        break;
    case scNumbers:
        std::stable_sort(FFiles.begin(), FFiles.end(),
                         [](const TInfo& a, const TInfo& b) { return a.Nums < b.Nums; });
        break;
    case scName:
    case scUnsorted: {
        // The user's locale, letter case ignored; "unsorted" is the order a
        // file manager shows, with runs of digits compared as numbers.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(FCriteria == scUnsorted);
        std::stable_sort(FFiles.begin(), FFiles.end(), [&collator](const TInfo& a, const TInfo& b) {
            return collator.compare(a.Name, b.Name) < 0;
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
