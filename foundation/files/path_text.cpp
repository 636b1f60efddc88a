/*
 * Takes paths apart and puts them together as plain text. Which character delimits is decided anew
 * from the whole text on each call by backslashDelimits(), so cutting off the part with the "/"
 * can change how the rest is read. lastDelimiter() turns that choice into a position, and the path
 * and name parts are cut there, so that both joined give the input back. NormalizePath() is built
 * from these cuts, while FileSystemPathPart() and FileSystemNamePart() skip the choice and look
 * for "/" alone.
 */
#include "foundation/files/path_text.h"

#include "foundation/strings/word_utils.h"

namespace foundation {

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// "C:" at the start: Windows-style text with a drive letter.
bool hasDrive(const QString& path)
{
    return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == QLatin1Char(':');
}

// A text that holds a "/" is a path of this system, where "\" is an ordinary
// character of a name; only Windows-style text (no "/") is delimited by "\".
bool backslashDelimits(const QString& path)
{
    return !path.contains(QLatin1Char('/'));
}

// Gives -1 when there is none; the path and name functions add 1, so left() then yields nothing
// and mid() the whole text.
qsizetype lastDelimiter(const QString& path)
{
    if (!backslashDelimits(path))
        return path.lastIndexOf(QLatin1Char('/'));
    return path.lastIndexOf(QLatin1Char('\\'));
}

// The result keeps its delimiter, so text can be appended directly: "C:\a\b\" gives "C:\a\". A
// root gives itself, "/" as well as "C:\".
QString parentOf(const QString& text)
{
    return ExtractFilePathPart(RemoveTrailingDelimiter(text));
}

}  // namespace

bool IsPathDelimiterOf(const QString& path, QChar c)
{
    return c == QLatin1Char('/') || (c == QLatin1Char('\\') && backslashDelimits(path));
}

bool EndsWithPathDelimiter(const QString& path)
{
    return !path.isEmpty() && IsPathDelimiterOf(path, path.back());
}

QString AddTrailingDelimiter(const QString& path)
{
    if (path.isEmpty() || EndsWithPathDelimiter(path))
        return path;
    if (path.contains(QLatin1Char('/')))
        return path + QLatin1Char('/');
    if (path.contains(QLatin1Char('\\')) || (path.size() == 2 && hasDrive(path)))
        return path + QLatin1Char('\\');
    return path + QLatin1Char('/');
}

QString RemoveTrailingDelimiter(const QString& path)
{
    if (path.size() <= 1 || !EndsWithPathDelimiter(path))
        return path;
    if (path.size() == 3 && hasDrive(path))
        return path;
    return path.left(path.size() - 1);
}

QString ExtractFilePathPart(const QString& path)
{
    return path.left(lastDelimiter(path) + 1);
}

QString ExtractFileNamePart(const QString& path)
{
    return path.mid(lastDelimiter(path) + 1);
}

QString FileSystemPathPart(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileSystemNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileExt(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // In "a.b/c" the dot belongs to the folder, so there is no extension. A leading dot counts:
    // the extension of ".profile" is the whole name.
    if (dot < 0 || dot < lastDelimiter(fileName))
        return {};
    return fileName.mid(dot);
}

QString ExtractFileExtLower(const QString& fileName)
{
    QString ext = ExtractFileExt(fileName).mid(1);
    for (QChar& c : ext) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return ext;
}

QString ChangeFileExt(const QString& fileName, const QString& extension)
{
    return fileName.left(fileName.size() - ExtractFileExt(fileName).size()) + extension;
}

QString ForceDefaultExt(const QString& fileName, const QString& extension)
{
    // A name such as "a." has the extension "." and is left alone too.
    if (!ExtractFileExt(fileName).isEmpty())
        return fileName;
    if (extension.startsWith(QLatin1Char('.')))
        return fileName + extension;
    return fileName + QLatin1Char('.') + extension;
}

namespace {

// Without the dot, "a" and "a." both match an empty extension, as mid(1) of "" and of "." is
// empty.
bool extensionMatches(const QString& fileExt, const QString& extension, bool withDot)
{
    const QString own = withDot ? fileExt : fileExt.mid(1);
    return own.compare(extension, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool IsFileExt(const QString& fileName, const QString& extension)
{
    return extensionMatches(ExtractFileExt(fileName), extension, extension.startsWith(QLatin1Char('.')));
}

bool IsSourceNameMask(const QString& path)
{
    const QString name = ExtractFileNamePart(path);
    if (!name.startsWith(QLatin1String("*.")))
        return false;
    const QStringView extension = QStringView(name).mid(2);
    return !extension.contains(u'*') && !extension.contains(u'?');
}

bool IsFileExtIn(const QString& fileName, const QStringList& extensions)
{
    if (extensions.isEmpty())
        return false;
    // With the list ".pst", "ost" the dot takes part, so "a.ost" is compared as ".ost" and does
    // not match "ost".
    const bool withDot = extensions.front().startsWith(QLatin1Char('.'));
    const QString fileExt = ExtractFileExt(fileName);
    for (const QString& extension : extensions) {
        if (extensionMatches(fileExt, extension, withDot))
            return true;
    }
    return false;
}

QString NormalizePath(const QString& path)
{
    const QString given = TrimControls(path);
    if (given.isEmpty())
        return {};
    QString text = given;
    const QString dropped = given.left(given.size() - 3);

    // The leftmost step goes first: "a\b\..\..\c" becomes "a\..\c", then "c". Each pass removes at
    // least three characters, so the loop ends.
    for (qsizetype p; backslashDelimits(text) && (p = text.indexOf(QLatin1String("..\\"))) >= 0;) {
        text = parentOf(text.left(p)) + text.mid(p + 3);
        // A ".." that climbed above a drive root ("C:\..\") leaves nothing.
        if (text == dropped)
            text.clear();
    }
    // "/../a" gives "/a", because parentOf() returns the root for the root.
    for (qsizetype p; (p = text.indexOf(QLatin1String("../"))) >= 0;)
        text = parentOf(text.left(p)) + text.mid(p + 3);

    // A closing ".." has no delimiter after it, so the loops above miss it. For "/a/b/.." the text
    // before it is "/a/b" and parentOf() gives "/a/". For "/.." nothing is left before it, and the
    // root has to be put in by hand.
    if ((backslashDelimits(text) && text.endsWith(QLatin1String("\\.."))) || text.endsWith(QLatin1String("/.."))) {
        const QString before = text.left(text.size() - 3);
        text = (before.isEmpty() && text.front() == QLatin1Char('/')) ? QStringLiteral("/") : parentOf(before);
    }
    if (text.size() == 2 && hasDrive(text))
        text += QLatin1Char('\\');

    // parentOf() can leave a delimiter that the given path did not end in, so the ending is set
    // from the given text and not from the folded one.
    return EndsWithPathDelimiter(given) ? AddTrailingDelimiter(text) : RemoveTrailingDelimiter(text);
}

QString AddLongPathPrefix(const QString& path)
{
    if (path.size() >= 256 && hasDrive(path))
        return QStringLiteral("\\\\?\\") + path;
    return path;
}

}  // namespace foundation
