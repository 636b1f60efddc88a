#pragma once
// The program's own folder and the user's special folders, by the shell
// folder ids (CSIDL) the rest of the system asks for. The Linux folders behind
// the ids are in platform/system/xdg_folders.h.

#include <QString>

namespace foundation {

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;  // the user's documents
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_APPDATA = 0x001A;  // per-user settings ($XDG_CONFIG_HOME)
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_PROFILE = 0x0028;

// The folder of the running program's executable, with a trailing "/".
QString GetAppPath();

// The folder of the shell folder id, without a trailing delimiter; false and
// an empty path for an id without a folder here or when it cannot be found.
bool GetSpecialFolderPath(int csidl, QString& path);
QString GetSpecialFolderPath(int csidl);

// The user's application-data folder (CSIDL_APPDATA) without a trailing
// delimiter; GetTempDir() when it cannot be found.
QString GetAppDataDir();

}  // namespace foundation
