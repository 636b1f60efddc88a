#include "app/tests/store_folders.h"

#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"

namespace app_test {

namespace {

void collect(engine::TPSTFolder& folder, const QString& path, QMap<QString, int>& counts)
{
    for (int i = 0; i < folder.FolderCount(); ++i) {
        engine::TPSTFolder* sub = folder.GetFolder(i);
        const QString subPath = path.isEmpty() ? sub->Name() : path + QLatin1Char('\\') + sub->Name();
        counts[subPath] += sub->ItemCount();
        collect(*sub, subPath, counts);
    }
}

}  // namespace

QMap<QString, int> folderItemCounts(const std::filesystem::path& file)
{
    QMap<QString, int> counts;
    engine::TPSTFile store(QString::fromStdString(file.string()));
    engine::TPSTRootFolder* root = store.Root();
    if (!root || dynamic_cast<engine::TPSTErrorRootFolder*>(root))
        return counts;
    counts[QString()] = root->ItemCount();
    collect(*root, QString(), counts);
    return counts;
}

}  // namespace app_test
