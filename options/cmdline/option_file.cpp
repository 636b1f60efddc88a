#include "options/cmdline/option_file.h"

#include "foundation/core/error.h"
#include "foundation/files/text_lines.h"
#include "options/cmdline/command_keys.h"

#include <QFileInfo>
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
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        throw foundation::EFOpenError(fileName, QStringLiteral("it is not a regular file"));
    if (info.size() > kMaxOptionFileSize)
        throw foundation::EFOpenError(fileName, QStringLiteral("it is larger than an option file can be (%1 bytes)")
                                                    .arg(kMaxOptionFileSize));
    QSet<QString> given;
    for (const QString& entry : entries)
        given.insert(nameKey(EntryName(entry)));
    for (const QString& line : foundation::LoadTextLines(fileName, kMaxOptionFileSize)) {
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'-') || eq < 0) {
            const QString entry = line + u'=';
            if (!given.contains(nameKey(line))) {
                entries.append(entry);
                given.insert(nameKey(EntryName(entry)));
            }
            continue;
        }
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (value.isEmpty() || given.contains(nameKey(name)))
            continue;
        entries.append(name + u'=' + value);
        given.insert(nameKey(name));
    }
    entries.removeIf([](const QString& entry) {
        return EntryName(entry).compare(u"optionfile", Qt::CaseInsensitive) == 0;
    });
}

}  // namespace options
