/*
 * Opens a store with the program's own reader and walks its folder tree depth first, adding into
 * one result passed by reference down the recursion. One walk maps folder paths to item counts;
 * the other sums items and asks libpff directly for each message's attachments and recipients. A
 * store whose root is missing or an error root gives an empty result.
 */
#include "app/tests/store_folders.h"

#include "engine/ost/detail_item.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"

namespace app_test {

namespace {

void collect(engine::TPSTFolder& folder, const QString& path, QMap<QString, int>& counts)
{
    for (int i = 0; i < folder.FolderCount(); ++i) {
        engine::TPSTFolder* sub = folder.GetFolder(i);
        const QString subPath = path.isEmpty() ? sub->Name() : path + QLatin1Char('\\') + sub->Name();
        // Siblings of the same name share one key, so their counts add up: 2 and 3 items give 5.
        counts[subPath] += sub->ItemCount();
        collect(*sub, subPath, counts);
    }
}

// As libpff lists them, apart from the program's reader.
void addListed(libpff_item_t* message, StoreTotals& totals)
{
    engine::ErrorSlot error;
    int attachments = 0;
    if (libpff_message_get_number_of_attachments(message, &attachments, error.out()) == 1)
        totals.attachments += attachments;
    libpff_item_t* raw = nullptr;
    if (libpff_message_get_recipients(message, &raw, error.out()) == 1) {
        const engine::PffItemPtr recipients(raw);
        int rows = 0;
        if (libpff_item_get_number_of_record_sets(recipients.get(), &rows, error.out()) == 1)
            totals.recipients += rows;
    } else {
        engine::PffItemDeleter{}(raw);
    }
}

void addTotals(engine::TPSTFolder& folder, StoreTotals& totals)
{
    const int count = folder.ItemCount();
    totals.items += count;
    for (int i = 0; i < count; ++i) {
        // An item without a libpff handle still counts in items, but adds no attachments or
        // recipients.
        if (engine::TPSTDetailItem* item = folder.GetItem(i); item && item->item())
            addListed(item->item(), totals);
        // Freed only after addListed, which reads through the item's handle.
        folder.freeItem(i);
    }
    for (int i = 0; i < folder.FolderCount(); ++i)
        addTotals(*folder.GetFolder(i), totals);
}

}  // namespace

StoreTotals storeTotals(const std::filesystem::path& file)
{
    StoreTotals totals;
    engine::TPSTFile store(QString::fromStdString(file.string()));
    engine::TPSTRootFolder* root = store.Root();
    if (root && !dynamic_cast<engine::TPSTErrorRootFolder*>(root))
        addTotals(*root, totals);
    return totals;
}

QMap<QString, int> folderItemCounts(const std::filesystem::path& file)
{
    QMap<QString, int> counts;
    engine::TPSTFile store(QString::fromStdString(file.string()));
    engine::TPSTRootFolder* root = store.Root();
    if (!root || dynamic_cast<engine::TPSTErrorRootFolder*>(root))
        return counts;
    // collect enters subfolders only, so the root's own count is set here.
    counts[QString()] = root->ItemCount();
    collect(*root, QString(), counts);
    return counts;
}

}  // namespace app_test
