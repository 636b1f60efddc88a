#include "engine/converter/tests/store_comparison.h"

#include "engine/ost/pst_folder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace fs = std::filesystem;

namespace converter_test {

namespace {

using ost_test::ExportItem;

QStringList childrenOf(const ExportTree& tree, const QString& parent)
{
    QStringList names;
    const QString prefix = parent.isEmpty() ? QString() : parent + QLatin1Char('/');
    for (const auto& [path, folder] : tree) {
        if (path.isEmpty() || !path.startsWith(prefix))
            continue;
        const QString rest = path.mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(QLatin1Char('/')))
            names.append(rest);
    }
    return names;
}

QString exportChild(const ExportTree& tree, const QString& parent, const QString& modelName)
{
    for (const QString& name : childrenOf(tree, parent))
        if (ost_test::sameExportName(modelName, name))
            return name;
    return {};
}

QString joined(const QString& parent, const QString& name)
{
    if (parent.isEmpty() || name.isEmpty())
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

void collect(engine::TPSTFolder& folder, const ExportTree& tree, const QString& exportPath, const QString& relative,
             std::vector<ExpectedFolder>& out)
{
    const int count = folder.FolderCount();
    for (int i = 0; i < count; ++i) {
        engine::TPSTFolder* sub = folder.GetFolder(i);
        if (!sub)
            continue;
        QString name = exportChild(tree, exportPath, sub->Name());
        if (name.isEmpty())
            name = sub->Name();  // reported missing by the comparison
        ExpectedFolder expected;
        expected.path = joined(relative, name);
        if (dynamic_cast<engine::TPSTContactFolder*>(sub))
            expected.kind = FolderKind::Contact;
        else if (dynamic_cast<engine::TPSTAppointmentFolder*>(sub))
            expected.kind = FolderKind::Appointment;
        expected.items = sub->ItemCount();
        out.push_back(expected);
        collect(*sub, tree, joined(exportPath, name), expected.path, out);
    }
}

QByteArray fileBytes(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// "Appointment00001" -> "Appointment".
QString kindOfDir(const fs::path& dir)
{
    QString name = QString::fromStdString(dir.filename().string());
    while (!name.isEmpty() && name.back().isDigit())
        name.chop(1);
    return name;
}

QString quoted(const QString& text)
{
    const QString shown = text.size() > 80 ? text.left(77) + QStringLiteral("...") : text;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// The "Contact:" block of pffexport's Contact.txt as name -> value.
QMap<QString, QString> contactFields(const ExportItem& item)
{
    QMap<QString, QString> fields;
    const QString text = QString::fromUtf8(fileBytes(item.dir / "Contact.txt"));
    const qsizetype start = text.indexOf(QLatin1String("\nContact:\n"));
    if (start < 0)
        return fields;
    for (const QString& line : text.mid(start + 10).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1String(":\t"));
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// An Exchange recipient whose SMTP address the source holds is converted
// with that address (a PST outside Exchange cannot resolve an X.500 one):
// for those only the name and type are compared.
// An HTML body is converted as text: decoded from its charset (UTF-8, or
// windows-1252 where the bytes are no UTF-8) and written with characters
// beyond ASCII as numeric references. Both sides are compared as text.
QString canonicalHtml(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("windows-1252").decode(bytes);
    static const QRegularExpression reference(QStringLiteral("&#([0-9]+|[xX][0-9a-fA-F]+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString digits = m.captured(1);
        bool ok = false;
        const uint code = digits.startsWith(u'x', Qt::CaseInsensitive) ? digits.mid(1).toUInt(&ok, 16)
                                                                       : digits.toUInt(&ok, 10);
        out += QStringView(text).mid(last, m.capturedStart() - last);
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1);
        } else {
            out += m.captured(0);
        }
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QStringList recipientLines(const ExportItem& item, const ExportItem& source)
{
    // A recipient without address type is written as "SMTP".
    bool exchange = false;
    bool untyped = false;
    for (const ost_test::ExportRecipient& r : source.recipients) {
        exchange = exchange || r.addressType.compare(QLatin1String("EX"), Qt::CaseInsensitive) == 0;
        untyped = untyped || r.addressType.isEmpty();
    }
    QStringList lines;
    for (const ost_test::ExportRecipient& r : item.recipients) {
        if (exchange)
            lines.append(QStringLiteral("%1 %2").arg(r.displayName, r.type));
        else
            lines.append(QStringLiteral("%1 <%2> %3 %4")
                             .arg(r.displayName, r.email, untyped ? QString() : r.addressType, r.type));
    }
    lines.sort();
    return lines;
}

// Items pair by their time to the second, a looser key than the comparison
// makes, so an item whose time differs is still found and reported.
QString toSeconds(const QString& exportTime)
{
    const QDateTime t = ost_test::parseExportTime(exportTime);
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : exportTime;
}

class Comparison {
public:
    explicit Comparison(QStringList& out) : m_out(out) {}

    void item(const ExportItem& s, const ExportItem& d, FolderKind kind, const QString& where, int depth)
    {
        // The message class is the source's, so pffexport sees the same
        // kind of item (a meeting request in a mail folder stays one).
        if (d.kind != s.kind)
            differ(where, QStringLiteral("kind"), s.kind, d.kind);
        field(s, d, where, QStringLiteral("Subject"));
        switch (kind) {
        case FolderKind::Mail:
            mailFields(s, d, where);
            break;
        case FolderKind::Appointment:
            for (const char* name : {"Start time", "End time", "Location"})
                field(s, d, where, QLatin1String(name));
            compareRecipients(s, d, where);
            break;
        case FolderKind::Contact:
            contact(s, d, where);
            break;
        }
        // pffexport writes no bodies for appointments.
        if (s.kind != QLatin1String("Appointment"))
            bodies(s, d, where, kind);
        // pffexport writes no attachments for meeting items either.
        if (kind != FolderKind::Contact && s.kind != QLatin1String("Meeting"))
            attachments(s, d, where, depth);
    }

private:
    void differ(const QString& where, const QString& what, const QString& source, const QString& destination)
    {
        m_out.append(QStringLiteral("%1: %2: %3 != %4").arg(where, what, quoted(source), quoted(destination)));
    }

    // Long texts: the length of each and a few characters from where they part.
    void differAt(const QString& where, const QString& what, const QString& source, const QString& destination)
    {
        qsizetype at = 0;
        while (at < source.size() && at < destination.size() && source[at] == destination[at])
            ++at;
        const qsizetype from = std::max<qsizetype>(0, at - 20);
        differ(where,
               QStringLiteral("%1 (%2 and %3 characters, parting at %4)")
                   .arg(what)
                   .arg(source.size())
                   .arg(destination.size())
                   .arg(at),
               source.mid(from, 60), destination.mid(from, 60));
    }

    void field(const ExportItem& s, const ExportItem& d, const QString& where, const QString& name)
    {
        const QString a = s.fields.value(name);
        const QString b = d.fields.value(name);
        if (a != b)
            differ(where, name, a, b);
    }

    void mailFields(const ExportItem& s, const ExportItem& d, const QString& where)
    {
        field(s, d, where, QStringLiteral("Sender name"));
        // An Exchange sender (an X.500 address) is converted with its SMTP
        // address where the source holds one, as recipients are.
        if (!s.fields.value(QStringLiteral("Sender email address")).startsWith(QLatin1Char('/')))
            field(s, d, where, QStringLiteral("Sender email address"));
        time(s, d, where, QStringLiteral("Client submit time"), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        time(s, d, where, QStringLiteral("Delivery time"), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        compareRecipients(s, d, where);
    }

    // Times as the source holds them, to the millisecond pffexport shows.
    void time(const ExportItem& s, const ExportItem& d, const QString& where, const QString& name,
              const QString& precision)
    {
        const auto shown = [&](const ExportItem& i) {
            const QDateTime t = ost_test::parseExportTime(i.fields.value(name));
            return t.isValid() ? t.toString(precision) : i.fields.value(name);
        };
        if (shown(s) != shown(d))
            differ(where, name, shown(s), shown(d));
    }

    void compareRecipients(const ExportItem& s, const ExportItem& d, const QString& where)
    {
        if (!s.hasRecipients)
            return;  // pffexport writes no recipients for meeting items
        const QStringList a = recipientLines(s, s);
        const QStringList b = recipientLines(d, s);
        if (a != b)
            differ(where, QStringLiteral("recipients"), a.join(QStringLiteral("; ")), b.join(QStringLiteral("; ")));
    }

    void contact(const ExportItem& s, const ExportItem& d, const QString& where)
    {
        // A contact is written from its field text; what that cannot carry
        // (the file-as name among them) comes over from the source as it stands.
        field(s, d, where, QStringLiteral("Display name"));
        const QMap<QString, QString> a = contactFields(s);
        const QMap<QString, QString> b = contactFields(d);
        for (auto it = a.begin(); it != a.end(); ++it)
            if (b.value(it.key()) != it.value())
                differ(where, it.key(), it.value(), b.value(it.key()));
    }

    void bodies(const ExportItem& s, const ExportItem& d, const QString& where, FolderKind kind)
    {
        // pffexport writes one body, the first of HTML, RTF and plain text.
        // An RTF body without HTML gets an HTML body rendered from it, which
        // then hides the RTF from the export: compared only where both have it.
        const bool htmlFromRtf = !fs::exists(s.dir / "Message.html") && fs::exists(s.dir / "Message.rtf") &&
                                 fs::exists(d.dir / "Message.html");
        for (const char* name : {"Message.txt", "Message.html", "Message.rtf"}) {
            if (kind == FolderKind::Contact && QLatin1String(name) != QLatin1String("Message.txt"))
                continue;
            if (htmlFromRtf && QLatin1String(name) != QLatin1String("Message.txt"))
                continue;
            const bool html = QLatin1String(name) == QLatin1String("Message.html");
            const QByteArray a = fileBytes(s.dir / name);
            const QByteArray b = fileBytes(d.dir / name);
            if (a == b)
                continue;
            const QString textA = html ? canonicalHtml(a) : QString::fromUtf8(a);
            const QString textB = html ? canonicalHtml(b) : QString::fromUtf8(b);
            if (textA != textB)
                differAt(where, QLatin1String(name), textA, textB);
        }
    }

    void attachments(const ExportItem& s, const ExportItem& d, const QString& where, int depth)
    {
        if (s.attachments.size() != d.attachments.size()) {
            differ(where, QStringLiteral("attachment count"), QString::number(s.attachments.size()),
                   QString::number(d.attachments.size()));
            return;
        }
        auto di = d.attachments.begin();
        for (const auto& [number, a] : s.attachments) {
            const ost_test::ExportAttachment& b = (di++)->second;
            const QString at = QStringLiteral("%1 attachment %2").arg(where).arg(number);
            if (a.name != b.name)
                differ(at, QStringLiteral("name"), a.name, b.name);
            if (!a.messageDir.empty() || !b.messageDir.empty()) {
                if (a.messageDir.empty() || b.messageDir.empty()) {
                    differ(at, QStringLiteral("embedded message"), a.messageDir.empty() ? "no" : "yes",
                           b.messageDir.empty() ? "no" : "yes");
                } else if (depth < 8) {
                    const ExportItem inner = ost_test::readItem(a.messageDir, kindOfDir(a.messageDir));
                    const ExportItem innerDest = ost_test::readItem(b.messageDir, kindOfDir(b.messageDir));
                    item(inner, innerDest, FolderKind::Mail, at, depth + 1);
                }
            } else if (fileBytes(a.file) != fileBytes(b.file)) {
                differ(at, QStringLiteral("bytes"), QString::number(fs::file_size(a.file)),
                       QString::number(fs::file_size(b.file)));
            }
        }
    }

    QStringList& m_out;
};

// Items are paired by what the conversion keeps of them: a mail's subject
// and submit time, an appointment's subject and start, a contact's name. The
// destination's tables need not keep the source's order.
QString itemKey(const ExportItem& item, FolderKind kind)
{
    const auto value = [&item](const char* name) { return item.fields.value(QLatin1String(name)); };
    switch (kind) {
    case FolderKind::Contact:
        return value("Display name");
    case FolderKind::Appointment:
        return value("Subject").trimmed() + QLatin1Char('|') + value("Start time");
    case FolderKind::Mail:
        break;
    }
    return value("Subject").trimmed() + QLatin1Char('|') + toSeconds(value("Client submit time"));
}

}  // namespace

QString exportTopOf(const ExportTree& tree, const QStringList& topNames)
{
    QString best;
    bool found = false;
    for (const auto& [path, folder] : tree) {
        const bool holdsAll = std::all_of(topNames.begin(), topNames.end(), [&, p = path](const QString& name) {
            return !exportChild(tree, p, name).isEmpty();
        });
        if (holdsAll && (!found || path.count(QLatin1Char('/')) < best.count(QLatin1Char('/')))) {
            best = path;
            found = true;
        }
    }
    return best;
}

ConvertedTree expectedFolders(engine::TPSTFolder& root, const ExportTree& source)
{
    QStringList topNames;
    for (int i = 0; i < root.FolderCount(); ++i)
        if (engine::TPSTFolder* sub = root.GetFolder(i))
            topNames.append(sub->Name());
    ConvertedTree result;
    result.sourceTop = exportTopOf(source, topNames);
    // The top's own items land in the top of the PST.
    result.folders.push_back({QString(), FolderKind::Mail, root.ItemCount()});
    collect(root, source, result.sourceTop, QString(), result.folders);
    return result;
}

QStringList storeDifferences(const ExportTree& source, const ConvertedTree& expected, const ExportTree& destination,
                             const QString& destinationTop)
{
    QStringList out;
    Comparison comparison(out);
    QStringList expectedPaths;
    for (const ExpectedFolder& folder : expected.folders) {
        expectedPaths.append(folder.path);
        auto s = source.find(joined(expected.sourceTop, folder.path));
        auto d = destination.find(joined(destinationTop, folder.path));
        if (s == source.end()) {
            out.append(folder.path + QStringLiteral(": not in the source's export"));
            continue;
        }
        if (d == destination.end()) {
            out.append(folder.path + QStringLiteral(": folder missing in the converted PST"));
            continue;
        }
        // pffexport skips items of some classes (IPM.Post) that the model
        // reads; the conversion keeps each item's class, so the export of
        // the destination skips the same ones as the source's.
        if (d->second.items.size() != s->second.items.size()) {
            out.append(QStringLiteral("%1: %2 items (%3 exported), %4 converted")
                           .arg(folder.path)
                           .arg(folder.items)
                           .arg(s->second.items.size())
                           .arg(d->second.items.size()));
            continue;
        }
        std::multimap<QString, const ExportItem*> converted;
        for (const auto& [number, item] : d->second.items)
            converted.emplace(itemKey(item, folder.kind), &item);
        for (const auto& [number, item] : s->second.items) {
            const QString where = QStringLiteral("%1: item %2 (%3)")
                                      .arg(folder.path)
                                      .arg(number)
                                      .arg(item.fields.value(QStringLiteral("Subject")));
            auto match = converted.find(itemKey(item, folder.kind));
            if (match == converted.end()) {
                out.append(where + QStringLiteral(": not in the converted PST"));
                continue;
            }
            comparison.item(item, *match->second, folder.kind, where, 0);
            converted.erase(match);
        }
    }
    const QString prefix = destinationTop.isEmpty() ? QString() : destinationTop + QLatin1Char('/');
    for (const auto& [path, folder] : destination) {
        if (!path.startsWith(prefix) || path == destinationTop || destinationTop.isEmpty())
            continue;
        const QString relative = path.mid(prefix.size());
        if (!expectedPaths.contains(relative) && !folder.items.empty())
            out.append(relative + QStringLiteral(": items in a folder the source does not have"));
    }
    return out;
}

}  // namespace converter_test
