/*
 * Loads libarchive at run time and hands out its functions as a table of typed pointers. The first
 * call of archiveLibrary fills the table, and a failure is kept as text beside it, so later calls
 * throw the same ArchiveError without trying again. The handle is not closed, because the pointers
 * are used until the process ends.
 */
#include "platform/system/archive_library.h"

#include "platform/system/archive_files.h"

#include <QString>

#include <dlfcn.h>

namespace sys {

namespace {

struct OpenedArchiveLibrary {
    ArchiveLibrary functions;
    QString problem;  // empty when every function was found
};

OpenedArchiveLibrary openArchiveLibrary()
{
    OpenedArchiveLibrary opened;
    // The soname the headers were built against: the one whose functions
    // have the declared types.
    void* handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        opened.problem = QString::fromLocal8Bit(dlerror());
        return opened;
    }
// One missing function spoils the whole table, so callers need no null checks; the problem names
// the first one missing in list order.
#define TARVEL_ARCHIVE_RESOLVE(name)                                                                                   \
    opened.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                 \
    if (!opened.functions.name && opened.problem.isEmpty())                                                            \
        opened.problem = QStringLiteral("libarchive.so.13 has no %1").arg(QLatin1String(#name));
    TARVEL_ARCHIVE_FUNCTIONS(TARVEL_ARCHIVE_RESOLVE)
#undef TARVEL_ARCHIVE_RESOLVE
    return opened;
}

}  // namespace

const ArchiveLibrary& archiveLibrary()
{
    static const OpenedArchiveLibrary opened = openArchiveLibrary();
    if (!opened.problem.isEmpty())
        throw ArchiveError(QStringLiteral("Archives cannot be read or written: %1").arg(opened.problem));
    return opened.functions;
}

}  // namespace sys
