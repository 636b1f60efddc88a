#pragma once
// Before a run: every zip or gz source of the list is unpacked, its files
// take its place at the end of the list, and the archive entry is dropped.

#include "engine/converter/task_controller.h"
#include "foundation/filelist/file_list.h"

#include <QString>

namespace engine {

// Walks the list from the last entry to the first. A damaged or refused
// archive is reported to controller (event 1, "Archive NAME is corrupted");
// crCancel stops and returns false, crSkip (also the answer without a
// controller) drops the archive and reports no further damaged archives.
// defFilter: the extensions to keep from an archive (every file when empty).
bool UnpackArchives(foundation::TFileList& list, ITaskController* controller, const QString& defFilter);

}  // namespace engine
