// ostlist FILE: prints "<item count><TAB><folder path>" for every folder of the
// file's folder tree, depth first, names joined with "/" (the root's path is
// empty). A file that cannot be opened is reported on stderr with status 1.

#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"

#include <QString>

#include <cstdio>
#include <exception>

namespace {

void list(engine::TPSTFolder& folder, const QString& path)
{
    std::printf("%d\t%s\n", folder.ItemCount(), path.toUtf8().constData());
    const int folders = folder.FolderCount();
    // What could not be read is said, not left out of the listing.
    for (const QString* error : {&folder.damage(), &folder.messagesError(), &folder.subFoldersError()})
        if (!error->isEmpty())
            std::fprintf(stderr, "ostlist: %s: %s\n", path.toUtf8().constData(), error->toUtf8().constData());
    for (int i = 0; i < folders; ++i) {
        engine::TPSTFolder* sub = folder.GetFolder(i);
        list(*sub, path.isEmpty() ? sub->Name() : path + QLatin1Char('/') + sub->Name());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostlist FILE\n");
        return 1;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    try {
        engine::TPSTFile file(fileName);
        engine::TPSTRootFolder* root = file.Root();
        if (!root) {
            std::fprintf(stderr, "ostlist: %s: no folder tree found\n", argv[1]);
            return 1;
        }
        if (auto* error = dynamic_cast<engine::TPSTErrorRootFolder*>(root)) {
            std::fprintf(stderr, "ostlist: %s: cannot open: %s\n", argv[1], error->Error().toUtf8().constData());
            return 1;
        }
        if (!file.warning().isEmpty())
            std::fprintf(stderr, "ostlist: %s: %s\n", argv[1], file.warning().toUtf8().constData());
        list(*root, QString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostlist: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
