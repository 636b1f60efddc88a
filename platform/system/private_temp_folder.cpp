#include "platform/system/private_temp_folder.h"
#include "platform/system/file_name_bytes.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

QByteArray tempParent()
{
    const char* tmpdir = std::getenv("TMPDIR");
    QByteArray parent = (tmpdir && *tmpdir) ? QByteArray(tmpdir) : QByteArray("/tmp");
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    return parent;
}

// A folder we may use: a directory reached without following a final link,
// owned by us, with no access for group or others.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool makeOrCheck(const QByteArray& path)
{
    if (mkdir(path.constData(), 0700) == 0)
        chmod(path.constData(), 0700);  // a umask such as 0277 must not leave it unwritable
    else if (errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

std::mutex g_fallbackMutex;
QByteArray g_fallback;  // the mkdtemp folder once the usual name was refused

}  // namespace

QString privateTempFolder()
{
    if (const char* handed = std::getenv(kPrivateTempVariable); handed && *handed) {
        if (!isPrivateFolder(handed))
            throw std::system_error(EACCES, std::generic_category(),
                                    std::string("the private temporary folder ") + handed + " (" +
                                        kPrivateTempVariable +
                                        ") is not a folder of this user closed to everyone else");
        return sys::DecodeFileName(handed);
    }
    const QByteArray parent = tempParent();
    const QByteArray usual = parent + "/tarvel-" + QByteArray::number(static_cast<qulonglong>(geteuid()));

    std::lock_guard lock(g_fallbackMutex);
    if (g_fallback.isEmpty() || g_fallback.left(parent.size() + 1) != parent + '/') {
        g_fallback.clear();
        if (makeOrCheck(usual))
            return sys::DecodeFileName(usual);
    } else if (makeOrCheck(g_fallback)) {
        return sys::DecodeFileName(g_fallback);
    }

    QByteArray pattern = usual + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a private temporary folder under " + parent.toStdString());
    chmod(pattern.constData(), 0700);
    g_fallback = pattern;
    return sys::DecodeFileName(g_fallback);
}

}  // namespace sys
