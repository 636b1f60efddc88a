/*
 * Replaces the archives in a source list by the files in them, deciding at each damaged one
 * whether to ask, go on or stop. The list is changed in place during the walk, so a cancel or an
 * exception leaves it partly worked through.
 */
#include "engine/converter/unpack_archives.h"

#include "foundation/files/path_text.h"
#include "foundation/language/gettext_instance.h"
#include "options/cmdline/archive_sources.h"
#include "platform/system/archive_files.h"
#include "platform/system/file_calls.h"

#include <QFileInfo>

#include <exception>

namespace engine {

using options::TUnpackFiles;

bool UnpackArchives(foundation::TFileList& list, ITaskController* controller, const QString& defFilter)
{
    // libarchive is linked in: archives are always unpacked.
    bool reportCorrupted = true;
    // Going down keeps the indexes right: Delete(i) shifts only entries already visited, and files
    // added at the end lie above i, so an archive that came out of an archive is not unpacked.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const QString stored = list.GetFile(i);
        const QString path = list.GetPath(i);
        if (!foundation::IsFileExtIn(stored, {QStringLiteral(".gz"), QStringLiteral(".zip")}) || !sys::nameExists(path))
            continue;
        try {
            TUnpackFiles(list, path, defFilter).Extract();
        } catch (const sys::ArchiveWriteError&) {
            throw;  // a sound archive on a full disk: the run cannot go on
        } catch (const std::exception&) {
            if (reportCorrupted) {
                TConvertResult answer = TConvertResult::crSkip;
                TGUIMessageData data{path,
                                     foundation::DefaultInstance().gettext(QStringLiteral("Archive ") + path +
                                                                           QStringLiteral(" is corrupted")),
                                     TMsgDlgType::mtError};
                if (controller)
                    controller->CustomEvent(nullptr, kGUIMessageEvent, &data, answer);
                // Leaves before Delete, so the refused archive is still in the list.
                if (answer == TConvertResult::crCancel)
                    return false;
                if (answer == TConvertResult::crSkip)
                    reportCorrupted = false;
            }
        }
        list.Delete(i);
    }
    return true;
}

}  // namespace engine
