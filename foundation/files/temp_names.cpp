/*
 * Finds free names by counting upwards and, where asked, claims them by creating the entry.
 * claimUnique() drives the search: CounterPattern writes the candidate, entryExists() skips taken
 * ones, and the claim function passed in decides. The exclusive create is what reserves a name,
 * since another process can take it between the look and the create. The creating claims tell
 * "taken" (EEXIST), which moves the counter on, from other errors, which end the search.
 */
#include "foundation/files/temp_names.h"

#include "foundation/files/path_text.h"
#include "platform/system/file_name_bytes.h"
#include "platform/system/private_temp_folder.h"
#include "platform/system/tick_count.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

// lstat() sees a link that leads nowhere as an entry. A name that cannot be examined, as in a
// missing folder, counts as free; a create that follows then fails and ends the search.
bool entryExists(const QString& name)
{
    struct stat st {};
    return lstat(sys::EncodeFileName(name).constData(), &st) == 0;
}

// A pattern split at its counter: text before the first "?", the counter's
// width and the text after it, other "?" removed.
struct CounterPattern {
    QString before;
    QString after;
    int width = 0;

    CounterPattern(const QString& b, int w, const QString& a) : before(b), after(a), width(w) {}
    // Needs at least one "?", which the callers check for or supply. "a?b?c" splits into "a",
    // width 2 and "bc".
    explicit CounterPattern(const QString& pattern)
    {
        const qsizetype first = pattern.indexOf(QLatin1Char('?'));
        width = static_cast<int>(pattern.count(QLatin1Char('?')));
        before = pattern.left(first);
        after = pattern.mid(first + 1);
        after.remove(QLatin1Char('?'));
    }

    QString at(quint64 counter) const
    {
        // The texts are joined around the number and not passed through arg(), so a "%1" in a name
        // stays as it is. With width 2, 7 gives "07" and 123 gives "123".
        return before + QStringLiteral("%1").arg(counter, width, 10, QLatin1Char('0')) + after;
    }
};

// Walks the counter until `claim` takes a name: claim returns true when the
// name is now ours, false when it is taken (try the next one). A failure that
// is not "taken" ends the walk with that name.
QString claimUnique(const CounterPattern& counter, const std::function<bool(const QString&, bool& failed)>& claim)
{
    for (quint64 n = 0;; ++n) {
        const QString name = counter.at(n);
        if (entryExists(name))
            continue;
        bool failed = false;
        if (claim(name, failed) || failed)
            return name;
    }
}

QString tempNamePattern(const QString& folder, const QString& extension)
{
    const QString ext = extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    const quint32 random = QRandomGenerator::global()->bounded(2147483647u);
    return AddTrailingDelimiter(folder) + QString::number(random) + QLatin1Char('_') +
           QString::number(sys::tickCount()) + QStringLiteral("_???") + ext;
}

bool createFileExclusive(const QString& name, bool& failed)
{
    const int fd = open(sys::EncodeFileName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    if (fd >= 0) {
        // The descriptor is not kept: the empty file holds the name until the caller opens it.
        close(fd);
        return true;
    }
    failed = errno != EEXIST;
    return false;
}

bool createFolderExclusive(const QString& name, bool& failed)
{
    const QByteArray native = sys::EncodeFileName(name);
    if (mkdir(native.constData(), 0700) == 0) {
        chmod(native.constData(), 0700);  // whatever the umask: the folder is ours to fill
        return true;
    }
    failed = errno != EEXIST;
    return false;
}

}  // namespace

QString GetTempDir()
{
    return AddTrailingDelimiter(sys::privateTempFolder());
}

QString MakeUniqueName(const QString& pattern)
{
    if (!pattern.contains(QLatin1Char('?')))
        return pattern;
    // This claim accepts the name without creating it, so another process may take it before the
    // caller does.
    return claimUnique(CounterPattern(pattern), [](const QString&, bool&) { return true; });
}

QString MakeUniqueName(const QString& before, int width, const QString& after)
{
    return claimUnique(CounterPattern(before, width, after), [](const QString&, bool&) { return true; });
}

QString CreateUniqueFile(const QString& pattern)
{
    if (!pattern.contains(QLatin1Char('?'))) {
        bool failed = false;
        // The result is ignored: an existing file keeps its contents, and its name is returned all
        // the same.
        createFileExclusive(pattern, failed);
        return pattern;
    }
    return claimUnique(CounterPattern(pattern), createFileExclusive);
}

QString UniqueTempFileName(const QString& extension)
{
    return UniqueTempFileName(GetTempDir(), extension);
}

QString UniqueTempFileName(const QString& folder, const QString& extension)
{
    return CreateUniqueFile(tempNamePattern(folder, extension));
}

QString UniqueTempFolder(const QString& extension)
{
    return claimUnique(CounterPattern(tempNamePattern(GetTempDir(), extension)), createFolderExclusive);
}

QString MakeTempFolderName()
{
    const QString temp = GetTempDir();
    for (quint32 n = 1; n <= 2147483647u; ++n) {
        // The bare number is tested but not created, so later calls may settle on the same N; the
        // GUID keeps the folder names apart.
        if (entryExists(temp + QString::number(n)))
            continue;
        const QString candidate = temp + QString::number(n) + QLatin1Char('_') + NewGuidText() + QLatin1Char('_') +
                                  QString::number(sys::tickCount64());
        bool failed = false;
        if (createFolderExclusive(candidate, failed) || failed)
            return candidate;
    }
    // Reached when the numbers run out.
    return {};
}

QString NewGuidText()
{
    // toString() writes lower-case hex digits, hence toUpper().
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

}  // namespace foundation
