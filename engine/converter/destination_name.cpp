/*
 * Works out where the output for a source goes. BuildDestination takes one of three ways: a
 * temporary or fixed name for combined runs, a name per source below a folder for several sources,
 * or a single name that may be a file or a folder. A source-name mask in the result is filled in
 * last, whichever way was taken. GetAutoRenameName stands apart and serves names that turn out to
 * be taken.
 */
#include "engine/converter/destination_name.h"

#include "foundation/files/path_text.h"
#include "foundation/files/temp_names.h"
#include "platform/system/file_calls.h"

#include <QFileInfo>

namespace engine {

using foundation::AddTrailingDelimiter;
using foundation::ChangeFileExt;
using foundation::ExtractFileNamePart;
using foundation::ExtractFilePathPart;
using options::TCustomProperties;

namespace {

bool looksLikeFolder(const QString& name)
{
    if (name.isEmpty())
        return false;
    // A trailing delimiter or colon is enough, so a folder that doesn't exist yet can still be
    // recognized by its spelling.
    return foundation::EndsWithPathDelimiter(name) || name.back() == u':' || sys::isFolderName(name);
}

// name without its extension + a counter from 0 + ext, the first that is free.
QString uniqueBeside(const QString& name, const QString& ext)
{
    return foundation::MakeUniqueName(ChangeFileExt(foundation::RemoveTrailingDelimiter(name), QString()), 1, ext);
}

bool isWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString nameOfWebSource(QString name, const QString& stored)
{
    // A "?" can't stand in a Windows file name. The cleaned name is used only if the stored text
    // has no title: "address> Report >more" gives "Report", and with a single ">" everything after
    // it counts.
    name.replace(u'?', u'_');
    const qsizetype open = stored.indexOf(u'>');
    if (open >= 0) {
        const qsizetype close = stored.indexOf(u'>', open + 1);
        name = stored.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
    }
    return name;
}

// The name of entry index below the destination folder.
QString keptName(TCustomProperties& options, int index)
{
    const foundation::TFileList& list = options.List();
    const QString stored = list.GetFile(index);
    if (!options.property("KeepFolderStructure").toBool())
        return ExtractFileNamePart(stored);
    const int level = options.property("KeepFolderLevel").toInt();
    // A virtual path recorded with the entry goes before its real folder.
    if (const auto* virtualPath = static_cast<const QString*>(list.GetInfo(index, kVirtualPathInfo)))
        return ApplyFolderLevel(AddTrailingDelimiter(*virtualPath) + ExtractFileNamePart(stored), level,
                                list.BasePath());
    if (foundation::TFileList::IsRelative(stored))
        return ApplyFolderLevel(list.GetPath(index), level, list.BasePath());
    return ExtractFileNamePart(stored);
}

QString destinationOfMany(TCustomProperties& options, int index, const QString& ext)
{
    const foundation::TFileList& list = options.List();
    // Past the end there is no source to name the output after.
    if (index >= list.Count())
        return options.Destination();
    QString folder = options.Destination();
    const QString fullPath = list.GetPath(index);
    QString name;
    if (folder.isEmpty()) {
        // Beside the source: its sub-folders below the base path are
        // already in the folder, and must not be repeated under it.
        folder = ExtractFilePathPart(fullPath);
        name = foundation::FileSystemNamePart(list.GetFile(index));
    } else {
        name = keptName(options, index);
    }
    // The extension is added, not exchanged, because a dot in a web name need not start one:
    // "page.v2" becomes "page.v2.pdf", not "page.pdf".
    if (isWebAddress(fullPath))
        return AddTrailingDelimiter(folder) + nameOfWebSource(name, list.GetFile(index)) + ext;
    return AddTrailingDelimiter(folder) + ChangeFileExt(name, ext);
}

QString destinationOfOne(TCustomProperties& options, const QString& ext)
{
    const foundation::TFileList& list = options.List();
    QString d = options.Destination();
    if (list.Count() == 0)
        return d;
    if (d.isEmpty()) {
        d = ChangeFileExt(list.GetPath(0), ext);
        // A folder may already bear the output's name, and a file can't be written there; a
        // counter then makes the name differ.
        if (looksLikeFolder(d))
            d = uniqueBeside(d, ext);
        return d;
    }
    if (looksLikeFolder(d)) {
        // The file name alone: the list's stored text may hold the folders
        // below its base path, which the destination folder does not get.
        d = AddTrailingDelimiter(d) + ChangeFileExt(foundation::FileSystemNamePart(list.GetFile(0)), ext);
        if (looksLikeFolder(d))
            d = uniqueBeside(d, ext);
    }
    // A destination that names a file is taken as given, extension included.
    return d;
}

}  // namespace

QString ApplyFolderLevel(const QString& path, int level, const QString& basePath)
{
    // A positive level keeps the folder up to that many delimiters, a leading one counted. With
    // level 2, "/a/b/c/x.txt" is cut to "/a/", loses its root and becomes "a/x.txt". A path with
    // fewer delimiters keeps its whole folder.
    if (level > 0) {
        QString folder = ExtractFilePathPart(path);
        int seen = 0;
        for (qsizetype i = 0; i < folder.size(); ++i) {
            if (foundation::IsPathDelimiterOf(folder, folder[i]) && ++seen == level) {
                folder.truncate(i + 1);
                break;
            }
        }
        // The root takes the place a drive has in a Windows path: it is not
        // part of the kept name.
        while (!folder.isEmpty() && foundation::IsPathDelimiterOf(folder, folder.front()))
            folder.remove(0, 1);
        return folder + ExtractFileNamePart(path);
    }
    // Level 0 keeps everything below the base path: with base "/a/", "/a/b/x.txt" becomes
    // "b/x.txt". A negative level, or a path outside the base, returns the path unchanged.
    if (level == 0 && !basePath.isEmpty() && path.startsWith(basePath))
        return path.mid(basePath.size());
    return path;
}

QString BuildDestination(TCustomProperties& options, int index, bool forced)
{
    const QString ext = QLatin1Char('.') + options.DefaultExt;
    const foundation::TFileList& list = options.List();
    QString result;
    if (options.CombineFiles()) {
        // The fresh GUID keeps the temporary outputs of one run, and of runs side by side, from
        // overwriting each other.
        result = options.PropertyOptions().testFlag(TCustomProperties::potControlCombine)
                     ? options.Destination()
                     : foundation::GetTempDir() + QStringLiteral("combine_") + foundation::NewGuidText() + ext;
    } else if (list.Count() > 1 || forced) {
        result = destinationOfMany(options, index, ext);
    } else {
        result = destinationOfOne(options, ext);
    }
    // For the source "report.docx", "*.pdf" becomes "report.pdf"; mid(1) drops the "*". An index
    // outside the list leaves the mask as it is.
    if (foundation::IsSourceNameMask(result) && index >= 0 && index < list.Count()) {
        // Only the mask's "*": the folder and the source's name may hold
        // wildcard characters of their own.
        const QString stem = ChangeFileExt(ExtractFileNamePart(list.GetPath(index)), QString());
        result = ExtractFilePathPart(result) + stem + ExtractFileNamePart(result).mid(1);
    }
    return result;
}

QString GetAutoRenameName(const QString& fileName)
{
    const QString ext = foundation::ExtractFileExt(fileName);
    // The counter goes between the two parts, so "a.pdf" becomes "a (n).pdf" and keeps its
    // extension at the end.
    return foundation::MakeUniqueName(ChangeFileExt(fileName, QString()) + QStringLiteral(" ("), 3,
                                      QStringLiteral(")") + ext);
}

}  // namespace engine
