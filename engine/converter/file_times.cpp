/*
 * Reads the times of one file and sets them on another at the full precision of timespec; a failed
 * read leaves the destination untouched.
 */
#include "engine/converter/file_times.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace engine {

void CopyFileTimes(const QString& source, const QString& dest)
{
    struct stat st {};
    if (!sys::statName(source, st))
        return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, sys::EncodeFileName(dest).constData(), times, 0);
}

}  // namespace engine
