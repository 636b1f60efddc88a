#pragma once
// The user's special folders, the Linux stand-ins for the Windows shell
// folders, following the XDG base-directory and user-dirs conventions.

#include <QString>

namespace sys {

enum class SpecialFolder {
    Desktop,       // XDG_DESKTOP_DIR, else $HOME/Desktop
    Documents,     // XDG_DOCUMENTS_DIR, else $HOME
    AppData,       // $XDG_CONFIG_HOME, else $HOME/.config (roaming settings)
    LocalAppData,  // $XDG_DATA_HOME, else $HOME/.local/share
    Profile,       // $HOME
};

// The folder's absolute path without a trailing "/", or an empty text when it
// cannot be found (no home folder). The folder is not created.
// XDG_DESKTOP_DIR and XDG_DOCUMENTS_DIR are taken from the environment, else
// from $XDG_CONFIG_HOME/user-dirs.dirs.
QString specialFolderPath(SpecialFolder folder);

// The absolute path of the running program's executable file.
QString executablePath();

}  // namespace sys
