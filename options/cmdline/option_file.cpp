#include "options/cmdline/option_file.h"

#include "options/cmdline/command_keys.h"

#include <QFile>
#include <QStringDecoder>

#include <stdexcept>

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

QStringList ReadTextLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file \"" + fileName + "\". " + file.errorString()).toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(("Cannot read file \"" + fileName + "\". " + file.errorString()).toStdString());
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    QString text = decoder(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // A final line end starts no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void MergeOptionFile(const QString& fileName, QStringList& entries)
{
    for (const QString& line : ReadTextLines(fileName)) {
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
