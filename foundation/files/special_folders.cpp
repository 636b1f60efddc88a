/*
 * Maps shell folder ids to folders that the platform layer looks up. folderOf() narrows the id,
 * and an id it does not list yields an empty path, which GetSpecialFolderPath() reports as
 * failure.
 */
#include "foundation/files/special_folders.h"

#include "foundation/files/path_text.h"
#include "foundation/files/temp_names.h"
#include "platform/system/xdg_folders.h"

#include <optional>

namespace foundation {

namespace {

std::optional<sys::SpecialFolder> folderOf(int csidl)
{
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return sys::SpecialFolder::Desktop;
    case CSIDL_PERSONAL:
        return sys::SpecialFolder::Documents;
    case CSIDL_APPDATA:
        return sys::SpecialFolder::AppData;
    case CSIDL_LOCAL_APPDATA:
        return sys::SpecialFolder::LocalAppData;
    case CSIDL_PROFILE:
        return sys::SpecialFolder::Profile;
    default:
        return std::nullopt;
    }
}

}  // namespace

QString GetAppPath()
{
    return AddTrailingDelimiter(ExtractFilePathPart(sys::executablePath()));
}

bool GetSpecialFolderPath(int csidl, QString& path)
{
    const std::optional<sys::SpecialFolder> folder = folderOf(csidl);
    // The caller's string is overwritten in either case, so a value it held before is lost on
    // failure.
    path = folder ? sys::specialFolderPath(*folder) : QString();
    return !path.isEmpty();
}

QString GetSpecialFolderPath(int csidl)
{
    QString path;
    GetSpecialFolderPath(csidl, path);
    return path;
}

QString GetAppDataDir()
{
    QString path;
    if (GetSpecialFolderPath(CSIDL_APPDATA, path))
        return path;
    // Unlike the usual result this one ends in "/", and GetTempDir() may throw.
    return GetTempDir();
}

}  // namespace foundation
