#pragma once
// Small file-system helpers. None of them throws for a file-system failure:
// each reports it through its result.

#include <QByteArray>
#include <QString>

namespace foundation {

// Creates the folder and every missing parent; true when it exists as a
// folder afterwards. False for an empty path.
bool ForceDirs(const QString& path);

// 0 when a file can be created and written in `folder`, 1 when not. The
// probe "Tmp$$$<tick>" is created exclusively (never replacing or following
// an existing entry), written with one byte and deleted again.
int TestDirWrite(const QString& folder);

// Deletes the files of `folder`, its sub-folders too when `recurse` is set,
// and with `removeFolderItself` every emptied folder including `folder`.
// Stops at the first entry that cannot be deleted and returns false; false
// also for a missing folder. A symbolic link is deleted as a link, never
// followed, so nothing outside the tree is touched; `folder` itself must be a
// real folder, not a link to one. With `recurse` off, sub-folders stay and the
// removal of `folder` itself then fails.
bool DeleteFolderTree(const QString& folder, bool removeFolderItself, bool recurse);

// The first `maxBytes` bytes of a regular file (all of it when maxBytes <= 0);
// empty when the file is missing, not a regular file or cannot be read.
QByteArray ReadFileHead(const QString& fileName, qint64 maxBytes);

// The target of a shortcut: on Linux a symbolic link, whose target is
// returned as an absolute path (relative targets are taken from the link's
// folder). Empty for anything that is not a link.
QString ResolveShortcut(const QString& fileName);

// Whether both names lead to one existing file (same device and inode), also
// through links and different spellings of the path.
bool IsSameFile(const QString& a, const QString& b);

// Whether writing to one name could change the file the other names: the
// same existing file (IsSameFile), or, where a name leads to nothing yet, the
// same place the file would be made at (its folder followed through links and
// other spellings, a link that leads nowhere followed to where it points).
bool NamesOneFile(const QString& a, const QString& b);

// Whether something other than a folder exists under the name: a file, a link
// to one, a device.
bool FileExists(const QString& name);

}  // namespace foundation
