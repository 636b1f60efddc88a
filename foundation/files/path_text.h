#pragma once
// Text operations on paths and file names. They touch no file system.
//
// Paths of this system are POSIX paths: "/" delimits them and "\" is an
// ordinary character of a file or folder name ("/mail/a\b.ost" is the file
// "a\b.ost"). The same helpers also serve Windows-style text (settings key
// paths such as "Desktop\Main", folder paths inside a mail store, names that
// came from a Windows machine): a text without any "/" is delimited by "\".
// Drive letters ("C:") are only recognised in such text; they do not exist
// on Linux.

#include <QString>
#include <QStringList>

namespace foundation {

// Whether `c` delimits `path`: "/" always, "\" only in Windows-style text.
bool IsPathDelimiterOf(const QString& path, QChar c);
bool EndsWithPathDelimiter(const QString& path);

// Adds a delimiter unless the text is empty or already ends in one: "/" when
// the text holds a "/" anywhere or has no delimiter at all (a POSIX name),
// "\" when it is Windows-style text (holds "\" but no "/"); a bare drive "C:"
// becomes its root "C:\".
//   ""         -> ""          "/tmp/a" -> "/tmp/a/"     "a/b\c" -> "a/b\c/"
//   "C:\a"     -> "C:\a\"     "C:"     -> "C:\"         "name"  -> "name/"
QString AddTrailingDelimiter(const QString& path);

// Removes exactly one trailing delimiter, except from a text of one
// character ("/") and from a drive root ("C:\", "c:/").
QString RemoveTrailingDelimiter(const QString& path);

// The text up to and including the last delimiter; empty when there is none.
QString ExtractFilePathPart(const QString& path);
// The text after the last delimiter; the whole text when there is none.
QString ExtractFileNamePart(const QString& path);

// The same parts of a name of this file system, where only "/" delimits: a
// relative "a\b.ost" is one file, not "b.ost" in a folder "a".
QString FileSystemPathPart(const QString& path);
QString FileSystemNamePart(const QString& path);

// The extension of the name part with its dot ("a/b.tar.gz" -> ".gz"), empty
// when the name part has no dot.
QString ExtractFileExt(const QString& fileName);
// The extension without its dot, ASCII letters lower-cased ("A.PST" -> "pst").
QString ExtractFileExtLower(const QString& fileName);
// The name with its extension replaced by `extension` (given with its dot,
// or empty to drop the extension).
QString ChangeFileExt(const QString& fileName, const QString& extension);

// The name unchanged when it has an extension; else the name, a "." unless
// `extension` begins with one, and the extension ("a" + "" gives "a.").
QString ForceDefaultExt(const QString& fileName, const QString& extension);

// Whether the name's extension equals `extension`, ignoring case. An
// extension given with a leading "." is compared with the dot, one without a
// dot with the name's extension less its dot.
bool IsFileExt(const QString& fileName, const QString& extension);
// IsFileExt against each entry; whether the dot takes part is decided by the
// first entry alone. False for an empty list.
bool IsFileExtIn(const QString& fileName, const QStringList& extensions);

// Whether the name part is a destination mask that stands for each source's
// own name: "*" and an extension without wildcards ("/out/*.pst"). A "*" or
// "?" anywhere else is a character of the name, as Linux names may hold them.
bool IsSourceNameMask(const QString& path);

// Folds ".." steps into the folder before them, on the trimmed text:
//   "C:\a\b\..\c" -> "C:\a\c"   "/a/b/../c" -> "/a/c"   "C:\a\b\.." -> "C:\a"
// A ".." above a drive root gives "" ("C:\..\"); above "/" it stays at "/".
// A trailing delimiter is kept when the given path had one, else removed.
QString NormalizePath(const QString& path);

// Puts the Windows long-path prefix "\\?\" in front of a drive path of 256
// characters or more. POSIX paths have no length prefix and are returned
// unchanged, as are UNC paths and links ("http...").
QString AddLongPathPrefix(const QString& path);

}  // namespace foundation
