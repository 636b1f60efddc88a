/*
 * Reads a whole store into memory for the comparison. readStore opens the file and passes the root
 * item to readFolder, which takes a folder's messages first and then descends into its sub
 * folders, so items stand in tree order. Items, left-out folders and problems gather in one
 * StoreContents handed down by reference. A message or folder that cannot be fetched becomes a
 * line in problems and the walk goes on, while a store without a usable root makes readStore
 * throw.
 */
#include "tools/pstdiff/store_items.h"

#include "engine/ost/entry_readers.h"
#include "engine/ost/folder_filter.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "platform/mapi_tags/property_tags.h"

#include <QDateTime>

#include <stdexcept>

namespace pstdiff {

namespace {

using engine::ErrorSlot;
using engine::PffItemPtr;

// A failed call and a count below zero both give 0, so the callers' loops simply do not run.
int countOf(libpff_item_t* folder, int (*get)(libpff_item_t*, int*, libpff_error_t**))
{
    ErrorSlot error;
    int count = 0;
    return get(folder, &count, error.out()) == 1 && count > 0 ? count : 0;
}

// Adds to the entry instead of setting it, so one entry sums a whole subtree: 3 messages in the
// folder and 2 in its sub folder give 5.
void countLeftOut(libpff_item_t* folder, LeftOutFolder& into)
{
    into.items += countOf(folder, libpff_folder_get_number_of_sub_messages);
    const int folders = countOf(folder, libpff_folder_get_number_of_sub_folders);
    for (int i = 0; i < folders; ++i) {
        ErrorSlot error;
        libpff_item_t* raw = nullptr;
        if (libpff_folder_get_sub_folder(folder, i, &raw, error.out()) == 1 && raw) {
            PffItemPtr sub(raw);
            countLeftOut(sub.get(), into);
        }
    }
}

void readFolder(libpff_item_t* folder, const QString& path, int codePage, bool applyFilter, StoreContents& into)
{
    const int messages = countOf(folder, libpff_folder_get_number_of_sub_messages);
    for (int i = 0; i < messages; ++i) {
        ErrorSlot error;
        libpff_item_t* raw = nullptr;
        if (libpff_folder_get_sub_message(folder, i, &raw, error.out()) != 1 || !raw) {
            into.problems << QStringLiteral("%1: message %2 cannot be read").arg(path).arg(i + 1);
            continue;
        }
        PffItemPtr message(raw);
        into.items.push_back({path, readMessage(message.get(), codePage)});
    }
    const int folders = countOf(folder, libpff_folder_get_number_of_sub_folders);
    for (int i = 0; i < folders; ++i) {
        ErrorSlot error;
        libpff_item_t* raw = nullptr;
        if (libpff_folder_get_sub_folder(folder, i, &raw, error.out()) != 1 || !raw) {
            into.problems << QStringLiteral("%1: sub folder %2 cannot be read").arg(path).arg(i + 1);
            continue;
        }
        PffItemPtr sub(raw);
        const engine::FolderFacts facts = engine::readFolderFacts(sub.get());
        const QString name = facts.name.value_or(QStringLiteral("?"));
        // The root comes in with an empty path, which keeps a leading slash off: "Inbox", then
        // "Inbox/Sub".
        const QString subPath = path.isEmpty() ? name : path + QLatin1Char('/') + name;
        // A refused folder ends the descent here. Its sub folders are not put to the filter
        // themselves; their messages only add to this one entry.
        if (applyFilter && !engine::acceptFolder(facts)) {
            LeftOutFolder left{subPath, facts.containerClass, 0};
            countLeftOut(sub.get(), left);
            into.leftOut.push_back(left);
            continue;
        }
        readFolder(sub.get(), subPath, codePage, applyFilter, into);
    }
}

}  // namespace

QString StoreItem::messageClass() const
{
    return stringOf(message.properties, mapi::PidTagMessageClass.id);
}

QString StoreItem::subject() const
{
    return engine::subjectText(stringOf(message.properties, mapi::PidTagSubject.id));
}

std::uint64_t StoreItem::time() const
{
    // A time of 0 counts as absent, so the next property in the list gets its turn.
    for (const std::uint16_t id :
         {mapi::PidTagClientSubmitTime.id, mapi::PidTagMessageDeliveryTime.id, mapi::PidTagCreationTime.id})
        if (const std::uint64_t t = fileTimeOf(message.properties, id))
            return t;
    return 0;
}

QString StoreItem::description() const
{
    return QStringLiteral("%1: \"%2\" (%3)")
        .arg(folder.isEmpty() ? QStringLiteral("/") : folder, subject(), messageClass());
}

StoreContents readStore(const QString& path, bool applyFilter)
{
    engine::TPSTFile file(path);
    engine::TPSTRootFolder* root = file.Root();
    // The error root is tested first because it carries the reason. A null root passes this cast
    // as null and is caught by the next check.
    if (auto* error = dynamic_cast<engine::TPSTErrorRootFolder*>(root))
        throw std::runtime_error(QStringLiteral("%1: cannot open: %2").arg(path, error->Error()).toStdString());
    if (!root || !root->item())
        throw std::runtime_error(QStringLiteral("%1: no folder tree found").arg(path).toStdString());
    StoreContents contents;
    if (!file.warning().isEmpty())
        contents.problems << file.warning();
    readFolder(root->item(), QString(), file.Codepage(), applyFilter, contents);
    return contents;
}

}  // namespace pstdiff
