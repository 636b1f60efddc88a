#include "platform/system/archive_files.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include "platform/system/archive_library.h"

#include <QDir>
#include <QFile>

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <memory>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace sys {

namespace {

struct ReadCloser {
    void operator()(archive* a) const { archiveLibrary().archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archiveLibrary().archive_write_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadCloser>;
using WriteArchive = std::unique_ptr<archive, WriteCloser>;

constexpr size_t kBlockSize = size_t{64} * 1024;

QString libraryText(archive* a)
{
    const char* text = archiveLibrary().archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// Errors of the disk that lose data, as opposed to the warnings of
// write_disk about times or owners it could not restore.
bool isWriteFailure(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG || error == EROFS;
}

// libarchive's text ("Write failed") and the system's reason for it.
QString writeErrorText(archive* a)
{
    QString text = libraryText(a);
    if (const int error = archiveLibrary().archive_errno(a); error > 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    return text;
}

[[noreturn]] void fail(const QString& archiveName, const QString& what)
{
    throw ArchiveError(QStringLiteral("Archive ") + archiveName + QStringLiteral(": ") + what);
}

[[noreturn]] void failEntry(const QString& archiveName, const QString& entry, const QString& why)
{
    fail(archiveName, QStringLiteral("entry \"") + entry + QStringLiteral("\" ") + why);
}

[[noreturn]] void failWrite(const QString& archiveName, const QString& entry, archive* disk)
{
    throw ArchiveWriteError(QStringLiteral("Archive ") + archiveName + QStringLiteral(": entry \"") + entry +
                            QStringLiteral("\" ") + writeErrorText(disk));
}

QString entryName(archive_entry* entry)
{
    if (const char* utf8 = archiveLibrary().archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char* raw = archiveLibrary().archive_entry_pathname(entry);
    return raw ? sys::DecodeFileName(raw) : QString();
}

// Whether a relative name stays below its folder: no leading "/" and no ".."
// step that climbs above the start.
bool staysInside(const QString& relative)
{
    if (relative.startsWith(u'/'))
        return false;
    int depth = 0;
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            --depth;
        else if (part != QLatin1String("."))
            ++depth;
        if (depth < 0)
            return false;
    }
    return true;
}

bool hasDotDot(const QString& name)
{
    return name.split(u'/').contains(QStringLiteral(".."));
}

// Opens archive for reading and reads its first header; the status of that
// read, ARCHIVE_FATAL when the archive cannot be opened (the reason is in
// the archive's error text).
int openArchive(ReadArchive& a, const QString& archiveName, bool raw, archive_entry** first)
{
    a.reset(archiveLibrary().archive_read_new());
    if (!a)
        fail(archiveName, QStringLiteral("out of memory"));
    archiveLibrary().archive_read_support_filter_all(a.get());
    if (raw)
        archiveLibrary().archive_read_support_format_raw(a.get());
    else
        archiveLibrary().archive_read_support_format_all(a.get());
    if (archiveLibrary().archive_read_open_filename(a.get(), sys::EncodeFileName(archiveName).constData(),
                                                    kBlockSize) != ARCHIVE_OK)
        return ARCHIVE_FATAL;
    const int status = archiveLibrary().archive_read_next_header(a.get(), first);
    if (status == ARCHIVE_EOF && archiveLibrary().archive_format(a.get()) == ARCHIVE_FORMAT_EMPTY)
        fail(archiveName, QStringLiteral("the file is empty"));
    return status;
}

// Walks every entry; visit (archive, entry, name) may read the entry's data.
// A compressed stream that holds no archive format (a plain "mail.ost.gz")
// is read as one file, named after the archive without its last extension.
template <typename Visit>
void walkArchive(const QString& archiveName, Visit visit)
{
    ReadArchive a;
    archive_entry* entry = nullptr;
    bool raw = false;
    int status = openArchive(a, archiveName, false, &entry);
    if (status < ARCHIVE_WARN && archiveLibrary().archive_filter_count(a.get()) > 1) {
        status = openArchive(a, archiveName, true, &entry);
        raw = true;
    }
    bool anyEntry = false;
    for (; status != ARCHIVE_EOF; status = archiveLibrary().archive_read_next_header(a.get(), &entry)) {
        if (status < ARCHIVE_WARN)
            fail(archiveName, libraryText(a.get()));
        anyEntry = true;
        QString name = entryName(entry);
        if (raw) {
            name = QFileInfo(archiveName).completeBaseName();
            archiveLibrary().archive_entry_copy_pathname(entry, sys::EncodeFileName(name).constData());
        }
        visit(a.get(), entry, name);
    }
    // A file of zero bytes blocks reads as an empty tar: whatever it is,
    // there is nothing in it to convert, and a source named as an archive
    // that gives nothing is a source that cannot be read.
    if (!anyEntry) {
        const char* format = archiveLibrary().archive_format_name(a.get());
        fail(archiveName, QStringLiteral("it holds no file (read as \"%1\")")
                              .arg(format ? QString::fromUtf8(format) : QStringLiteral("nothing")));
    }
}

bool isLink(archive_entry* entry)
{
    return archiveLibrary().archive_entry_hardlink(entry) != nullptr ||
           archiveLibrary().archive_entry_filetype(entry) == AE_IFLNK;
}

void checkEntry(const QString& archiveName, archive_entry* entry, const QString& name)
{
    if (name.isEmpty())
        failEntry(archiveName, name, QStringLiteral("has no name"));
    if (name.startsWith(u'/'))
        failEntry(archiveName, name, QStringLiteral("has an absolute name"));
    if (hasDotDot(name))
        failEntry(archiveName, name, QStringLiteral("leaves the extraction folder"));
    // A link is passed over whatever its target (extractArchive makes
    // none), so an archive of a home folder with a link to /etc still
    // gives its store.
    if (isLink(entry))
        return;
    const mode_t type = archiveLibrary().archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
        failEntry(archiveName, name, QStringLiteral("is a device or special file"));
}

// The bytes an unprivileged writer may still put into folder's file
// system; -1 when the system does not say.
qint64 freeBytes(const QByteArray& folder)
{
    struct statvfs info {};
    if (statvfs(folder.constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

// What one entry may write: no more than its header declares (when it
// declares a size) and no more than the free space of the folder.
struct EntryLimits {
    qint64 declared;
    qint64 free;
    QString folder;

    void checkDeclared(const QString& archiveName, const QString& name) const
    {
        if (declared >= 0 && free >= 0 && declared > free)
            throw ArchiveWriteError(QStringLiteral("Archive %1: entry \"%2\" needs %3 bytes, more than the %4 bytes "
                                                   "free in %5")
                                        .arg(archiveName, name)
                                        .arg(declared)
                                        .arg(free)
                                        .arg(folder));
    }

    void checkWritten(const QString& archiveName, const QString& name, qint64 end) const
    {
        if (declared >= 0 && end > declared)
            failEntry(archiveName, name, QStringLiteral("grows past its declared size of %1 bytes").arg(declared));
        if (free >= 0 && end > free)
            throw ArchiveWriteError(QStringLiteral("Archive %1: entry \"%2\" grows past the %3 bytes free in %4")
                                        .arg(archiveName, name)
                                        .arg(free)
                                        .arg(folder));
    }
};

// The data of the current entry, its first bytes read ahead so that the
// entry can be judged before it is written.
class EntryData {
public:
    EntryData(archive* a, const QString& archiveName, const QString& name)
        : m_archive(a), m_archiveName(archiveName), m_name(name)
    {
    }

    // Reads up to kEntryHeadSize bytes of the entry. A hole is zeros, as
    // the disk would hold them, but only as far as the head reaches: what
    // the last block read holds beyond it waits for copyTo.
    void readHead()
    {
        while (m_head.size() < kEntryHeadSize && next()) {
            const qint64 at = qint64(m_offset);
            if (at >= kEntryHeadSize) {
                m_pending = true;
                break;
            }
            if (at > m_head.size())
                m_head.append(QByteArray(qsizetype(at) - m_head.size(), '\0'));
            const qsizetype taken = std::min(qsizetype(m_size), kEntryHeadSize - qsizetype(at));
            m_head.append(static_cast<const char*>(m_buffer), taken);
            if (taken < qsizetype(m_size)) {
                m_buffer = static_cast<const char*>(m_buffer) + taken;
                m_size -= size_t(taken);
                m_offset += taken;
                m_pending = true;
                break;
            }
        }
        // A head that stops in a hole: the rest of it is zeros too.
        if (m_pending && m_head.size() < kEntryHeadSize)
            m_head.append(QByteArray(kEntryHeadSize - m_head.size(), '\0'));
    }
    const QByteArray& head() const { return m_head; }

    // Writes what was read ahead and the rest of the entry to disk.
    void copyTo(archive* disk, const EntryLimits& limits)
    {
        write(disk, limits, m_head.constData(), size_t(m_head.size()), 0);
        if (m_pending)
            write(disk, limits, m_buffer, m_size, m_offset);
        while (next())
            write(disk, limits, m_buffer, m_size, m_offset);
    }

private:
    bool next()
    {
        if (m_ended)
            return false;
        const int status = archiveLibrary().archive_read_data_block(m_archive, &m_buffer, &m_size, &m_offset);
        if (status == ARCHIVE_OK)
            return true;
        // The size of a bare compressed stream is unknown: read to the end.
        if (status != ARCHIVE_EOF)
            failEntry(m_archiveName, m_name, libraryText(m_archive));
        m_ended = true;
        return false;
    }

    void write(archive* disk, const EntryLimits& limits, const void* buffer, size_t size, la_int64_t offset)
    {
        if (size == 0)
            return;
        limits.checkWritten(m_archiveName, m_name, qint64(offset) + qint64(size));
        // A failed write(2) is only a warning to libarchive; here it would
        // leave a cut copy to be converted as if whole.
        if (archiveLibrary().archive_write_data_block(disk, buffer, size, offset) != ARCHIVE_OK)
            failWrite(m_archiveName, m_name, disk);
    }

    archive* m_archive;
    const QString& m_archiveName;
    const QString& m_name;
    QByteArray m_head;
    const void* m_buffer = nullptr;
    size_t m_size = 0;
    la_int64_t m_offset = 0;
    // The block last read still holds bytes past the head.
    bool m_pending = false;
    bool m_ended = false;
};

}  // namespace

ExtractedArchive extractArchive(const QString& archiveName, const QString& folder, const EntryJudge& judge)
{
    // The folder's real path, so that the link checks of the writer see no
    // link in the part of the path that is ours.
    const QString root = canonicalName(folder);
    if (root.isEmpty() || !isFolderName(root))
        fail(archiveName, QStringLiteral("extraction folder ") + folder + QStringLiteral(" does not exist"));
    const QByteArray prefix = sys::EncodeFileName(root) + '/';

    WriteArchive disk(archiveLibrary().archive_write_disk_new());
    archiveLibrary().archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                                    ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    ExtractedArchive result;
    walkArchive(archiveName, [&](archive* a, archive_entry* entry, const QString& name) {
        checkEntry(archiveName, entry, name);
        // Never made: where a link leads on disk depends on the links made
        // before it (a -> ".", b -> "a/.." climbs out whatever its text
        // says), and a store has no use for one.
        if (isLink(entry)) {
            result.links.append(name);
            return;
        }
        const bool regular = archiveLibrary().archive_entry_filetype(entry) == AE_IFREG;
        EntryData data(a, archiveName, name);
        if (regular) {
            // Judged before a byte of it is written: an archive that is
            // mostly something else must not fill the disk first.
            data.readHead();
            if (judge && !judge(name, data.head().left(kEntryHeadSize)))
                return;
        }
        const EntryLimits limits{
            archiveLibrary().archive_entry_size_is_set(entry) ? qint64(archiveLibrary().archive_entry_size(entry)) : -1,
            freeBytes(prefix), root};
        if (regular)
            limits.checkDeclared(archiveName, name);
        const QByteArray local = sys::EncodeFileName(name);
        archiveLibrary().archive_entry_copy_pathname(entry, (prefix + local).constData());
        // The archive's permissions are not ours to keep: a folder archived
        // read-only, or a file without any, would keep the run from reading
        // the store and from removing what it wrote.
        archiveLibrary().archive_entry_set_perm(entry, regular ? 0600 : 0700);
        if (archiveLibrary().archive_write_header(disk.get(), entry) < ARCHIVE_WARN) {
            if (isWriteFailure(archiveLibrary().archive_errno(disk.get())))
                failWrite(archiveName, name, disk.get());
            failEntry(archiveName, name, libraryText(disk.get()));
        }
        if (regular)
            data.copyTo(disk.get(), limits);
        const int finished = archiveLibrary().archive_write_finish_entry(disk.get());
        if (finished < ARCHIVE_WARN ||
            (finished == ARCHIVE_WARN && isWriteFailure(archiveLibrary().archive_errno(disk.get()))))
            failWrite(archiveName, name, disk.get());
        if (regular)
            result.files.append(root + u'/' + QDir::cleanPath(name));
    });
    if (archiveLibrary().archive_write_close(disk.get()) < ARCHIVE_WARN)
        fail(archiveName, libraryText(disk.get()));
    // An entry written twice (also under another spelling of its name:
    // "a.ost" and "./a.ost"), or replaced by a later one of its name (a
    // folder), is named once, or not at all.
    result.files.removeDuplicates();
    result.files.removeIf([](const QString& path) {
        struct stat info {};
        return !lstatName(path, info) || !S_ISREG(info.st_mode);
    });
    result.folder = root;
    return result;
}

namespace {

la_ssize_t writeToSaveFile(archive*, void* data, const void* buffer, size_t length)
{
    auto* file = static_cast<QSaveFile*>(data);
    return file->write(static_cast<const char*>(buffer), qint64(length));
}

void addFile(archive* a, const QString& zipName, const QString& path, const QString& name)
{
    QFile in;
    struct stat info {};
    if (!statName(path, info) || !S_ISREG(info.st_mode) || !openFile(in, path, QIODevice::ReadOnly))
        fail(zipName, QStringLiteral("can not read ") + path);
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archiveLibrary().archive_entry_new(),
                                                                   archiveLibrary().archive_entry_free);
    archiveLibrary().archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
    archiveLibrary().archive_entry_set_filetype(entry.get(), AE_IFREG);
    archiveLibrary().archive_entry_set_perm(entry.get(), 0644);
    archiveLibrary().archive_entry_set_size(entry.get(), info.st_size);
    archiveLibrary().archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, 0);
    if (archiveLibrary().archive_write_header(a, entry.get()) < ARCHIVE_WARN)
        fail(zipName, libraryText(a));
    QByteArray block(kBlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            fail(zipName, QStringLiteral("can not read ") + path);
        if (n == 0)
            break;
        if (archiveLibrary().archive_write_data(a, block.constData(), size_t(n)) < 0)
            fail(zipName, libraryText(a));
    }
    if (archiveLibrary().archive_write_finish_entry(a) < ARCHIVE_WARN)
        fail(zipName, libraryText(a));
}

}  // namespace

void writeZip(const QString& zipName, const QList<ZipItem>& items)
{
    for (const ZipItem& item : items)
        if (item.name.isEmpty() || !staysInside(item.name) || hasDotDot(item.name))
            fail(zipName, QStringLiteral("refused entry name \"") + item.name + u'"');
    QSaveFile out(zipName);
    if (!out.open(QIODevice::WriteOnly))
        fail(zipName, out.errorString());
    WriteArchive a(archiveLibrary().archive_write_new());
    archiveLibrary().archive_write_set_format_zip(a.get());
    // No padding of the last block: a zip ends with its directory.
    archiveLibrary().archive_write_set_bytes_in_last_block(a.get(), 1);
    if (archiveLibrary().archive_write_set_options(a.get(), "zip:compression=deflate,zip:compression-level=9") <
        ARCHIVE_WARN)
        fail(zipName, libraryText(a.get()));
    if (archiveLibrary().archive_write_open2(a.get(), &out, nullptr, writeToSaveFile, nullptr, nullptr) != ARCHIVE_OK)
        fail(zipName, libraryText(a.get()));
    for (const ZipItem& item : items)
        addFile(a.get(), zipName, item.path, item.name);
    if (archiveLibrary().archive_write_close(a.get()) != ARCHIVE_OK)
        fail(zipName, libraryText(a.get()));
    if (!out.commit())
        fail(zipName, out.errorString());
}

}  // namespace sys
