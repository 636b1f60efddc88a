/*
 * Allocates folder path records and registers the routine that deletes them, whose cast requires
 * "folder_path" data to come from NewFolderPath.
 */
#include "engine/options/folder_path.h"

#include "foundation/containers/custom_info.h"

namespace engine {

TFolderPath* NewFolderPath(const QString& path)
{
    return new TFolderPath{path};
}

void RegisterFolderPathInfo()
{
    foundation::RegisterCustomInfoDispose(kFolderPathInfo,
                                          [](const QString&, void* data) { delete static_cast<TFolderPath*>(data); });
}

}  // namespace engine
