#pragma once
// The folder in which the program creates the files and folders it names
// itself: the Linux stand-in for the Windows temporary folder.
//
// It is "tarvel-<uid>" under $TMPDIR (else /tmp), created with mode 0700. An
// existing entry of that name is used only when it is a real folder (not a
// symbolic link), owned by the user and closed to everyone else; otherwise a
// fresh folder made by mkdtemp(3) under the same parent is used for the rest
// of the process. Everything created inside it can therefore not be seen,
// replaced or redirected by another user.
//
// A program that starts another one of ours hands its folder down in
// TARVEL_PRIVATE_TEMP, so that both use the same one also when it is such a
// fresh folder (the import server finds its client's socket there). A folder
// handed down is used only when it is private as above; otherwise it is an
// error, never a reason to use another folder.
//
// The folder goes at the end of a run when it is empty and no other program
// of ours (a server the run started, another run) still uses it.

#include <QString>

namespace sys {

inline constexpr const char* kPrivateTempVariable = "TARVEL_PRIVATE_TEMP";

// The folder's path without a trailing "/". Checked (and made again when it
// vanished, e.g. removed by a temp cleaner) on every call. Throws
// std::system_error when no private folder can be made, and (EACCES) when
// the folder handed down is not private.
QString privateTempFolder();

// Lets go of the folder privateTempFolder gave this process, and removes it
// when it is empty and no other program of ours uses it (each holds it from
// its first call on). Once a program puts nothing more in it.
void releasePrivateTempFolder();

// releasePrivateTempFolder at the end of the scope: the first object of a
// program's main, so that it runs after everything else there.
class PrivateTempFolderRelease {
public:
    PrivateTempFolderRelease() = default;
    ~PrivateTempFolderRelease() { releasePrivateTempFolder(); }
    PrivateTempFolderRelease(const PrivateTempFolderRelease&) = delete;
    PrivateTempFolderRelease& operator=(const PrivateTempFolderRelease&) = delete;
};

}  // namespace sys
