#pragma once
// A source store and the PST converted from it, both read by libpff's
// pffexport, compared item by item: the independent check of a whole
// conversion.

#include "engine/ost/tests/pff_export.h"

#include <QStringList>

#include <filesystem>
#include <map>

namespace engine {
class TPSTFolder;
}

namespace converter_test {

using ExportTree = std::map<QString, ost_test::ExportFolder>;

// What the destination should hold for one converted folder.
enum class FolderKind { Mail, Contact, Appointment };

struct ExpectedFolder {
    QString path;  // export path below the store's top ("Inbox/Sub")
    FolderKind kind = FolderKind::Mail;
    int items = 0;  // the model's item count
};

// The converted folders below the model's root, with pffexport's spelling of
// each name matched against sourceTop's export ("Root - Mailbox/IPM_SUBTREE").
// sourceTop is found as the export folder whose sub folders are the root's.
struct ConvertedTree {
    QString sourceTop;
    std::vector<ExpectedFolder> folders;
};
ConvertedTree expectedFolders(engine::TPSTFolder& root, const ExportTree& source);

// The export folder holding every one of topNames as a sub folder (the
// shallowest when several do); empty when none.
QString exportTopOf(const ExportTree& tree, const QStringList& topNames);

// Every difference between the source's folders and the destination's, in
// words ("Inbox: item 3 (Hello): Sender name: \"A\" != \"B\""). Differences
// the conversion makes by design are not reported (store_comparison.cpp
// names each one).
QStringList storeDifferences(const ExportTree& source, const ConvertedTree& expected, const ExportTree& destination,
                             const QString& destinationTop);

}  // namespace converter_test
