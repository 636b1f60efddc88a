/*
 * Turns a source text into paths on the options' list. A text is resolved to a link's target and
 * an absolute path, then tried in a fixed order: the caller's hook, an archive, a web address, an
 * existing file, and last one or more patterns. Patterns are gathered by a Scan, which groups
 * files by folder and hands them over sorted once all patterns have run. List files and multi-line
 * texts feed their lines into the same path.
 */
#include "options/cmdline/source_list.h"

#include "foundation/enumeration/regex_file_filter.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "foundation/files/text_lines.h"
#include "platform/system/file_calls.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <deque>
#include <utility>

namespace options {

using foundation::AddTrailingDelimiter;
using foundation::ExtractFileNamePart;
using foundation::ExtractFilePathPart;

namespace {

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

bool hasWildcards(const QString& text)
{
    return text.contains(u'*') || text.contains(u'?');
}

// A link's target; the name itself when it is no link.
QString followLink(const QString& fileName)
{
    if (!foundation::IsFileExt(fileName, QStringLiteral(".lnk")))
        return fileName;
    // A shortcut that gives no target is kept under its own name, so it is treated as an ordinary
    // file further on.
    const QString target = foundation::ResolveShortcut(fileName);
    return target.isEmpty() ? fileName : target;
}

}  // namespace

QString MakeAbsolutePath(const QString& path, bool acceptRelativePaths)
{
    if (acceptRelativePaths || startsWithAny(path, {"http:", "https:", "ftp:"}) || path.startsWith(u'/'))
        return path;
    QString full = sys::absoluteName(path);
    if (foundation::EndsWithPathDelimiter(path))
        full = AddTrailingDelimiter(full);
    return full;
}

// The files found by the patterns of one source text, collected per folder
// (folders in the order met) and then appended to the list.
class TSourceList::Scan {
public:
    Scan(bool recursive, TSortCriteria criteria) : m_recursive(recursive), m_criteria(criteria) {}

    // folder ends in "/" (or is empty: the current folder). Whether any file
    // was found here or below.
    bool run(const QString& folder, const foundation::TRegExFileFilter& filter)
    {
        // The once-only rule holds for one run: "/in/a*;/in/b*" must read /in twice, each time
        // with another filter.
        m_visited.clear();
        return scanFolder(folder, filter);
    }

    void assignTo(foundation::TFileList& list)
    {
        for (auto& [folder, files] : m_folders)
            files.AssignTo(list);
        // The index holds positions in m_folders, so the two are emptied together.
        m_folders.clear();
        m_index.clear();
    }

private:
    // The group for a folder, made on first request. Several patterns that name the same folder
    // share one group, so their files are sorted together.
    TSortFileList& filesOf(const QString& folder)
    {
        auto it = m_index.constFind(folder);
        if (it != m_index.cend())
            return m_folders[*it].second;
        // The size before the append is the position the new group will have.
        m_index.insert(folder, m_folders.size());
        m_folders.emplace_back(folder, TSortFileList(m_criteria));
        return m_folders.back().second;
    }

    bool scanFolder(const QString& folder, const foundation::TRegExFileFilter& filter)
    {
        // A folder reached twice through links is read once, and a link
        // cycle ends.
        const QString real = sys::canonicalName(folder.isEmpty() ? QStringLiteral(".") : folder);
        // A folder without a canonical name, such as a missing one, counts as having no files.
        if (real.isEmpty() || m_visited.contains(real))
            return false;
        m_visited.insert(real);
        // Taken before the entries are read, so a folder's group stands ahead of those of its
        // sub-folders.
        TSortFileList& files = filesOf(folder);
        bool found = false;
        QStringList names = sys::folderEntries(folder);
        // Makes the order of sub-folders, and of files that tie in the later stable sort,
        // independent of the order in which the disk lists them.
        names.sort();
        for (const QString& name : std::as_const(names)) {
            struct stat entry {};
            if (!sys::statName(folder + name, entry))
                continue;
            if (S_ISDIR(entry.st_mode)) {
                // The recursive call stands first: after "found ||" it would be skipped as soon as
                // one file had turned up.
                if (m_recursive)
                    found = scanFolder(folder + name + u'/', filter) || found;
            } else if (S_ISREG(entry.st_mode) && filter.IsValidFile(name) && !name.startsWith(QLatin1String("~$"))) {
                // "~$" files are the lock files office programs leave open.
                files.Add(
                    folder + name, name,
                    QDateTime::fromSecsSinceEpoch(entry.st_mtim.tv_sec).addMSecs(entry.st_mtim.tv_nsec / 1000000));
                found = true;
            }
        }
        return found;
    }

    bool m_recursive;
    TSortCriteria m_criteria;
    // A deque, because scanFolder holds a reference to its group while the recursion appends more;
    // appending to a vector could move the groups and leave that reference dangling.
    std::deque<std::pair<QString, TSortFileList>> m_folders;
    QHash<QString, std::size_t> m_index;
    QSet<QString> m_visited;
};

void TSourceList::CreateFileList(const QString& filePath)
{
    QString path = followLink(filePath);
    if (foundation::TFileList::IsRelative(path))
        path = MakeAbsolutePath(path);
    // The hook gets the resolved path, and nothing below runs for that text.
    if (OnCreateFileList) {
        OnCreateFileList(path);
        return;
    }
    if (IsArchive(path)) {
        ExtractArchive(path);
        return;
    }
    // The text as typed is tested and added, not the resolved path.
    if (startsWithAny(filePath, {"http://", "https://"})) {
        List().Add(filePath);
        return;
    }
    // Comes before the patterns, so an existing file with "*" or ";" in its name is taken
    // literally.
    if (sys::isFileName(path)) {
        List().Add(path);
        return;
    }

    QStringList patterns;
    const QString folderPart = ExtractFilePathPart(path);
    if (!folderPart.isEmpty() && sys::isFolderName(folderPart)) {
        patterns.append(path);
    } else {
        for (const QString& part : path.split(u';', Qt::SkipEmptyParts)) {
            const QString pattern = part.trimmed();
            // Only the start of the whole text was made absolute above; a later part may still be
            // relative.
            if (!pattern.isEmpty())
                patterns.append(MakeAbsolutePath(pattern));
        }
    }

    Scan scan(Recursive, SortCriteria);
    for (const QString& mask : patterns) {
        const QString name = ExtractFileNamePart(mask);
        const QString folder = ExtractFilePathPart(mask);
        const QString asFolder = foundation::RemoveTrailingDelimiter(mask);
        if (hasWildcards(name)) {
            if (!scan.run(folder, foundation::TRegExFileFilter(name, QString())))
                throw EFileNotFound(QStringLiteral("No files found in the folder\r\n") + mask +
                                    QStringLiteral("\rmatching mask\r\n") + name);
        } else if (!asFolder.isEmpty() && sys::isFolderName(asFolder)) {
            // The extensions become a mask list: "ost;pst" gives "*.ost;*.pst".
            QString ownFiles = QStringLiteral("*.*");
            if (!DefFilter.isEmpty())
                ownFiles = QStringLiteral("*.") + QString(DefFilter).replace(u';', QLatin1String(";*."));
            if (!scan.run(AddTrailingDelimiter(asFolder), foundation::TRegExFileFilter(ownFiles, QString())))
                throw EFileNotFound(QStringLiteral("No files found in the folder\r\n") + mask);
        } else if (sys::isFileName(mask)) {
            // Goes on the list at once, ahead of scanned files, which wait for assignTo.
            List().Add(mask);
        } else if (!scan.run(folder, foundation::TRegExFileFilter(name, QString())) && !IgnoreInvalidSource) {
            // The bare name was not found by the scan either, which with Recursive also looked in
            // the sub-folders. With an open log the miss is recorded there and the next pattern is
            // tried; without one it ends the run of patterns.
            foundation::TXMLLog* log = FOptions.XMLLog();
            if (log == nullptr || !log->IsOpen())
                throw EFileNotFound(QStringLiteral("No files found matching mask\r\n") + mask);
            log->AddSource(mask, QString(), foundation::TLogConvertResult::lcrCancel);
            if (foundation::TxmlNode* node = log->AddInfo(QStringLiteral("error")))
                node->SetValue(QStringLiteral("No files found matching mask"));
        }
    }
    scan.assignTo(List());
}

void TSourceList::AddFileToList(const QString& fileName)
{
    const QString path = followLink(fileName);
    // Blank lines of a list file arrive here as empty names.
    if (path.isEmpty())
        return;
    // An archive goes straight to unpacking here and does not reach OnCreateFileList.
    if (IsArchive(path))
        ExtractArchive(path);
    else
        CreateFileList(MakeAbsolutePath(path));
}

void TSourceList::xCreateFileList(const QString& sourceFiles)
{
    List().Clear();
    for (const QString& line : sourceFiles.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (!line.trimmed().isEmpty())
            CreateFileList(line);
    }
}

void TSourceList::ReadListFile(const QString& fileName)
{
    for (const QString& line : foundation::LoadTextLines(fileName)) {
        QString name = line;
        // Every quote at either end is dropped, paired or not; a line of quotes alone becomes
        // empty and is skipped by AddFileToList.
        while (name.startsWith(u'"'))
            name.remove(0, 1);
        while (name.endsWith(u'"'))
            name.chop(1);
        AddFileToList(name);
    }
    List().FindBasePath();
}

void TSourceList::ExtractArchive(const QString& archiveName)
{
    TUnpackFiles(List(), archiveName, DefFilter).Extract();
}

}  // namespace options
