/*
 * Sets the environment to known values and checks which source specialFolderPath picks: the
 * variable, the user-dirs.dirs file or the default below HOME. HOME points to a temporary folder
 * wherever files below it matter, so the real user's settings are not read from there.
 */
#include "platform/system/xdg_folders.h"

#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <filesystem>
#include <fstream>

using namespace sys;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

TEST(SpecialFolders, FollowTheXdgVariables)
{
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "/docs/");
    EXPECT_EQ(specialFolderPath(SpecialFolder::AppData), "/cfg");
    EXPECT_EQ(specialFolderPath(SpecialFolder::LocalAppData), "/home/someone/.local/share");
    // The variable's closing slash is dropped: "/docs/" comes back as "/docs".
    EXPECT_EQ(specialFolderPath(SpecialFolder::Documents), "/docs");
    EXPECT_EQ(specialFolderPath(SpecialFolder::Profile), "/home/someone");
}

TEST(SpecialFolders, FallBackWhenUnset)
{
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    // A relative value counts as unset, so the lookup goes on to the .config default.
    ScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    const QString h = QString::fromStdString(dir.path().string());
    EXPECT_EQ(specialFolderPath(SpecialFolder::AppData), h + "/.config");
    // The temporary home has no user-dirs.dirs, so Documents ends at the home folder itself, with
    // no subfolder added.
    EXPECT_EQ(specialFolderPath(SpecialFolder::Documents), h);
}

TEST(SpecialFolders, DocumentsFromUserDirsFile)
{
    TempDir dir;
    ScopedEnv home("HOME", dir.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    std::filesystem::create_directories(dir / ".config");
    // With XDG_CONFIG_HOME unset the file is looked for in $HOME/.config. The folder names differ
    // from the built-in defaults, so a fallback cannot pass for a value read here.
    std::ofstream(dir / ".config/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    const QString h = QString::fromStdString(dir.path().string());
    EXPECT_EQ(specialFolderPath(SpecialFolder::Documents), h + "/Dokumente");
    EXPECT_EQ(specialFolderPath(SpecialFolder::Desktop), h + "/Schreibtisch");
}

TEST(SpecialFolders, ExecutablePathIsThisTest)
{
    const QFileInfo exe(executablePath());
    EXPECT_TRUE(exe.isAbsolute());
    EXPECT_TRUE(exe.fileName().startsWith("tarvel_system_"));
}

}  // namespace
