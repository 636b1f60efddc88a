#include "options/cmdline/option_file.h"

#include "foundation/core/error.h"
#include "foundation/files/text_lines.h"
#include "options/cmdline/command_keys.h"
#include "platform/system/file_calls.h"

#include <QSet>

namespace options {

namespace {

// An option file holds a few dozen keys; anything near this size is some
// other file named by mistake, and reading it whole would take the memory.
constexpr qint64 kMaxOptionFileSize = 4 << 20;

QString nameKey(const QString& name)
{
    return name.toCaseFolded();
}

}  // namespace

void MergeOptionFile(const QString& fileName, QStringList& entries)
{
    struct stat info {};
    const bool exists = sys::statName(fileName, info);
    if (exists && !S_ISREG(info.st_mode))
        throw foundation::EFOpenError(fileName, QStringLiteral("it is not a regular file"));
    if (exists && info.st_size > kMaxOptionFileSize)
        throw foundation::EFOpenError(
            fileName, QStringLiteral("it is larger than an option file can be (%1 bytes)").arg(kMaxOptionFileSize));
    // Merged into a copy: a refused file leaves the entries as they were.
    QStringList merged = entries;
    QSet<QString> given;
    for (const QString& entry : merged)
        given.insert(nameKey(EntryName(entry)));
    int keys = 0;
    for (const QString& line : foundation::LoadTextLines(fileName, kMaxOptionFileSize)) {
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (++keys > kMaxOptionFileKeys)
            throw foundation::EFOpenError(
                fileName, QStringLiteral("it holds more keys than an option file can (%1)").arg(kMaxOptionFileKeys));
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'-') || eq < 0) {
            const QString entry = line + u'=';
            if (!given.contains(nameKey(line))) {
                merged.append(entry);
                given.insert(nameKey(EntryName(entry)));
            }
            continue;
        }
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (value.isEmpty() || given.contains(nameKey(name)))
            continue;
        merged.append(name + u'=' + value);
        given.insert(nameKey(name));
    }
    entries = std::move(merged);
    entries.removeIf(
        [](const QString& entry) { return EntryName(entry).compare(u"optionfile", Qt::CaseInsensitive) == 0; });
}

}  // namespace options
