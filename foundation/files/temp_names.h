#pragma once
// Free names for files and folders, and the temporary folder they go in.
//
// Names made for the temporary folder are reserved as they are found: the
// file or folder is created at once, exclusively (O_EXCL, mkdir), without
// following links, inside the user's private temporary folder. Two processes
// can thus never be handed the same name, and nobody else can plant a link
// under it.

#include <QString>

namespace foundation {

// The user's private temporary folder ($TMPDIR or /tmp, see
// platform/system/private_temp_folder.h) with a trailing "/". Throws
// std::system_error when no such folder can be made.
QString GetTempDir();

// The first free name for `pattern`: the first "?" marks a counter from 0 in
// decimal, as wide as the number of "?" (leading zeros; a wider number is
// written in full); the other "?" are dropped. Free means neither a file, a
// folder nor a link of that name exists. A pattern without "?" is returned as
// it is, unchecked.
//   "x_??.txt" -> "x_00.txt", then "x_01.txt"   "a?b?c" -> "a00bc"
QString MakeUniqueName(const QString& pattern);
// The same with the counter between two literal texts, which may hold "?"
// of their own (a Linux file name can):
//   ("/out/what? (", 3, ").pdf") -> "/out/what? (000).pdf"
QString MakeUniqueName(const QString& before, int width, const QString& after);

// MakeUniqueName that also claims the name: the first free name is created
// as an empty file (mode 0600) with an exclusive create, and when another
// process or thread got there first the counter moves on. The name is
// returned even when it could not be created (the caller's own open then
// reports why).
QString CreateUniqueFile(const QString& pattern);

// A new empty file (mode 0600) with a free name "<random>_<tick>_<nnn><ext>"
// in `folder` (the private temporary folder when not given); `extension`
// gets a leading "." when it lacks one ("" gives a name ending in "."). The
// caller opens the file for writing (truncating) and deletes it when done.
// Returns the name even when the file could not be created, so that the
// caller's own open reports the failure.
QString UniqueTempFileName(const QString& extension);
QString UniqueTempFileName(const QString& folder, const QString& extension);

// The same form of name as UniqueTempFileName in the private temporary folder,
// created as a folder (mode 0700); no trailing delimiter.
QString UniqueTempFolder(const QString& extension);

// A new folder (mode 0700) "<N>_<{GUID}>_<tick64>" in the private temporary
// folder, N the first number from 1 for which "<N>" is free; no trailing
// delimiter. The folder exists when the name is returned (callers that create
// it again with ForceDirs succeed).
QString MakeTempFolderName();

// A new GUID in its 38-character braced upper-case text form.
QString NewGuidText();

}  // namespace foundation
