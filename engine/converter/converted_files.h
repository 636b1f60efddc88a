#pragma once
// What happens to the sources once a run has dealt with them: moved to the
// success or error folder of the options, or deleted to the trash. When the
// options delay deleting (combined outputs), the successes are collected and
// handled together in Commit; Commit is never implied by destruction.

#include "options/custom_properties.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace engine {

class TConvertedFiles {
public:
    // Creates the success and error folders; a folder that cannot be made
    // is logged ("can not create folder") and cleared in the options for
    // the rest of the run. properties must outlive the object.
    explicit TConvertedFiles(options::TCustomProperties& properties);
    TConvertedFiles(const TConvertedFiles&) = delete;
    TConvertedFiles& operator=(const TConvertedFiles&) = delete;

    void DoError(const QString& fileName);
    void DoSuccess(const QString& fileName);
    void Commit();

private:
    // A source that cannot go to the trash stays where it is, with an error.
    void Trash(const QString& fileName);

    options::TCustomProperties& FProperties;
    // Present only in delayed mode.
    std::optional<QStringList> FSuccessFiles;
    std::optional<QStringList> FDeleteFiles;
};

// Moves fileName into folder under its own name, across file systems when
// needed; a file of that name already there is kept and the moved one gets
// the next free " (NNN)" name. The new path, or empty when the file could
// not be moved (it then stays where it is).
QString MoveToFolder(const QString& fileName, const QString& folder);

}  // namespace engine
