/*
 * Runs the pffexport tool and turns the folder tree it writes into maps the tests can compare
 * with. The root from runPffExport goes to readExport, whose recursive walk treats each directory
 * either as an item, read by readItem, or as a folder to descend into. Embedded messages are not
 * followed: their folder is only recorded, and a caller passes it to readItem. The last two
 * functions allow for how the export spells names and times.
 */
#include "engine/ost/tests/pff_export.h"

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

namespace fs = std::filesystem;

namespace ost_test {

namespace {

// Exactly five digits end the name: "Message00012" gives kind "Message" and number 12.
const QRegularExpression kItemDir(QStringLiteral("^([A-Z][A-Za-z]+)(\\d{5})$"));
const QRegularExpression kAttachmentFile(QStringLiteral("^(\\d+)_(.*)$"));

QString nameOf(const fs::path& p)
{
    return QString::fromStdString(p.filename().string());
}

QString readText(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    // A file that cannot be opened reads as empty text, so callers see no fields rather than an
    // error.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// "Name:<tabs>value" lines of pffexport's item files.
void readFields(const fs::path& file, QMap<QString, QString>& fields)
{
    for (const QString& line : readText(file).split(QLatin1Char('\n'))) {
        // Splits at the first colon followed by a tab, so a colon inside a value does no harm.
        // Lines with no such separator, or with nothing before it, are skipped.
        const qsizetype colon = line.indexOf(QLatin1String(":\t"));
        if (colon <= 0)
            continue;
        const QString key = line.left(colon);
        // The first value for a name wins, also across files, since readItem passes one map
        // through several of them.
        if (!fields.contains(key))
            fields.insert(key, line.mid(colon + 1).remove(QRegularExpression(QStringLiteral("^\\t+"))));
    }
}

QList<ExportRecipient> readRecipients(const fs::path& file)
{
    QList<ExportRecipient> list;
    // A blank line ends one recipient's block.
    for (const QString& block : readText(file).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        QMap<QString, QString> f;
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            const qsizetype colon = line.indexOf(QLatin1String(":\t"));
            if (colon > 0)
                f.insert(line.left(colon), line.mid(colon + 1).remove(QRegularExpression(QStringLiteral("^\\t+"))));
        }
        if (f.isEmpty())
            continue;
        // A label missing from the block gives a null string. The order must follow the members of
        // ExportRecipient.
        list.append({f.value(QStringLiteral("Display name")), f.value(QStringLiteral("Email address")),
                     f.value(QStringLiteral("Address type")), f.value(QStringLiteral("Recipient type"))});
    }
    return list;
}

bool isItemDir(const fs::path& dir, QString* kind, int* number)
{
    const auto m = kItemDir.match(nameOf(dir));
    if (!m.hasMatch() || !fs::is_directory(dir))
        return false;
    // The name alone is not enough: a mail folder called "Archive20210" matches the pattern too,
    // but counts as a folder when it directly holds no regular file.
    bool hasItemFile = false;
    for (const auto& e : fs::directory_iterator(dir))
        hasItemFile = hasItemFile || e.is_regular_file();
    if (!hasItemFile)
        return false;
    *kind = m.captured(1);
    *number = m.captured(2).toInt();
    return true;
}

void walk(const fs::path& dir, const QString& path, std::map<QString, ExportFolder>& out)
{
    // Creates the entry even when the folder holds no items, so empty folders appear in the
    // result.
    ExportFolder& folder = out[path];
    folder.path = path;
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory())
            entries.push_back(e.path());
    // Directory iteration has no defined order; sorting makes the walk repeatable.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& sub : entries) {
        QString kind;
        int number = 0;
        if (isItemDir(sub, &kind, &number))
            out[path].items[number] = readItem(sub, kind);
        else
            walk(sub, path.isEmpty() ? nameOf(sub) : path + QLatin1Char('/') + nameOf(sub), out);
    }
}

}  // namespace

fs::path runPffExport(const fs::path& file, const fs::path& into)
{
    // The tool appends ".export" to its target, so the returned root is "export.export" inside the
    // given folder.
    const fs::path target = into / "export";
    std::string output;
    const int status = testing_support::runProgram(
        {"pffexport", "-m", "items", "-q", "-t", target.string(), file.string()}, &output);
    if (status != 0) {
        ADD_FAILURE() << "pffexport failed on " << file << ": " << output;
        return {};
    }
    return fs::path(target.string() + ".export");
}

ExportItem readItem(const fs::path& dir, const QString& kind)
{
    ExportItem item;
    item.kind = kind;
    item.dir = dir;
    // Order matters: for a name found in several files, readFields keeps the value of the earliest
    // one listed.
    for (const char* name : {"OutlookHeaders.txt", "Meeting.txt", "Appointment.txt", "Contact.txt", "Task.txt",
                             "Note.txt", "Activity.txt", "DistributionList.txt"})
        if (fs::exists(dir / name))
            readFields(dir / name, item.fields);
    item.hasRecipients = fs::exists(dir / "Recipients.txt");
    if (item.hasRecipients)
        item.recipients = readRecipients(dir / "Recipients.txt");
    const fs::path attachments = dir / "Attachments";
    if (fs::is_directory(attachments)) {
        for (const auto& e : fs::directory_iterator(attachments)) {
            const QString name = nameOf(e.path());
            if (e.is_regular_file()) {
                const auto m = kAttachmentFile.match(name);
                if (m.hasMatch())
                    item.attachments[m.captured(1).toInt()] = {m.captured(2), e.path(), {}};
            } else if (e.is_directory()) {
                // An embedded message is a directory such as "Attachment00002", stored under 2 in
                // the same map as file attachments; its name and file stay empty.
                const auto m = QRegularExpression(QStringLiteral("^Attachment(\\d{5})$")).match(name);
                if (!m.hasMatch())
                    continue;
                ExportAttachment a;
                for (const auto& inner : fs::directory_iterator(e.path()))
                    if (inner.is_directory())
                        a.messageDir = inner.path();
                item.attachments[m.captured(1).toInt()] = a;
            }
        }
    }
    return item;
}

std::map<QString, ExportFolder> readExport(const fs::path& root)
{
    std::map<QString, ExportFolder> out;
    // The empty path of a failed export gives an empty map here.
    if (!root.empty() && fs::is_directory(root))
        walk(root, QString(), out);
    return out;
}

bool sameExportName(const QString& modelName, const QString& exportName)
{
    if (modelName.size() != exportName.size())
        return false;
    // The match is one-sided: model "a:b" fits export "a_b", but model "a_b" does not fit export
    // "a:b".
    for (qsizetype i = 0; i < modelName.size(); ++i)
        if (modelName[i] != exportName[i] && exportName[i] != QLatin1Char('_'))
            return false;
    return true;
}

QDateTime parseExportTime(const QString& text)
{
    // Only three fraction digits are captured, so .931420800 becomes 931 ms, cut rather than
    // rounded. With no fraction the capture is empty and converts to 0.
    static const QRegularExpression re(
        QStringLiteral("^([A-Z][a-z]{2}) +(\\d{1,2}), (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{3})\\d*)? UTC"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Aug" has index 7 and becomes month 8. An unknown name has index -1 and becomes month 0,
    // which makes the date invalid.
    const QDate date(m.captured(3).toInt(), static_cast<int>(months.indexOf(m.captured(1))) + 1, m.captured(2).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace ost_test
