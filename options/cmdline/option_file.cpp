#include "options/cmdline/option_file.h"

#include "foundation/files/text_lines.h"
#include "options/cmdline/command_keys.h"

namespace {

bool hasEntry(const QStringList& entries, const QString& name)
{
    for (const QString& entry : entries) {
        if (EntryName(entry).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

void MergeOptionFile(const QString& fileName, QStringList& entries)
{
    for (const QString& line : foundation::LoadTextLines(fileName)) {
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'-') || eq < 0) {
            if (!hasEntry(entries, line))
                entries.append(line + u'=');
            continue;
        }
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (value.isEmpty() || hasEntry(entries, name))
            continue;
        entries.append(name + u'=' + value);
    }
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (EntryName(entries.at(i)).compare(u"optionfile", Qt::CaseInsensitive) == 0)
            entries.removeAt(i);
    }
}
