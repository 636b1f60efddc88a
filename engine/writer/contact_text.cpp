/*
 * Turns a contact into "key=value" lines and reads such lines back. Writing asks the callback for
 * each field in turn and encodes by kind: the birthday as seconds, the picture as Base64, the rest
 * as escaped text. Reading finds the field by its key and undoes that encoding, so a change to one
 * direction needs the same change in the other.
 */
#include "engine/writer/contact_text.h"

#include <QTimeZone>

namespace engine {

namespace {

QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // The backslash is doubled so that a backslash followed by the letter n in the source text
        // does not read back as a line feed.
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QString unescapeValue(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            if (next == u'r')
                out += u'\r';
            else if (next == u'n')
                out += u'\n';
            else
                out += next;  // "\\" and any other escaped character stand for themselves
        } else {
            out += value[i];
        }
    }
    return out;
}

// The stored date-time's own fields read as seconds since 1970, with no
// conversion between zones.
qint64 unixTimeOf(const QDateTime& stored)
{
    // Midnight on 2 January 1970 gives 86400 whatever zone the value carries.
    return QDateTime(stored.date(), stored.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

}  // namespace

QString contactFieldKey(TPSTContactField field)
{
    return QLatin1String(mapi::contactFieldRow(field).key);
}

std::optional<TPSTContactField> contactFieldOfKey(const QString& key)
{
    for (const mapi::ContactFieldRow& row : mapi::kContactFields) {
        if (key.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0)
            return row.field;
    }
    return std::nullopt;
}

QStringList ContactToStrings(const std::function<QVariant(TPSTContactField)>& field)
{
    QStringList lines;
    // The cast relies on the field values running from 0 without gaps; their order is the order of
    // the lines.
    for (int i = 0; i < kContactFieldCount; ++i) {
        const auto f = static_cast<TPSTContactField>(i);
        const QVariant v = field(f);
        QString value;
        if (f == TPSTContactField::pcfBirthday) {
            // Only the birthday can drop its line; any other empty field is still written, as its
            // key and "=".
            if (v.isNull() || !v.toDateTime().isValid())
                continue;
            value = QString::number(unixTimeOf(v.toDateTime()));
        } else if (f == TPSTContactField::pcfAvatar) {
            value = QString::fromLatin1(v.toByteArray().toBase64());
        } else {
            value = escapeValue(v.toString());
        }
        lines.append(contactFieldKey(f) + u'=' + value);
    }
    return lines;
}

QStringList ContactToStrings(TPSTContactItem& contact)
{
    return ContactToStrings([&contact](TPSTContactField f) { return contact.Field(f); });
}

QList<ContactFieldValue> ParseContactText(const QString& text)
{
    QList<ContactFieldValue> values;
    QString normalized = text;
    // Pairs go first, so that CR LF counts as one line end. The line views below point into this
    // string, which must stay unchanged while they are read.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (QStringView line : QStringView(normalized).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const auto field = contactFieldOfKey(line.left(eq).toString());
        if (!field)
            continue;
        // Only the first "=" separates, so Base64 padding at the end of a picture stays in the
        // value.
        const QStringView raw = line.mid(eq + 1);
        ContactFieldValue v{*field, {}, {}, {}};
        if (*field == TPSTContactField::pcfBirthday) {
            if (raw.isEmpty())
                continue;
            bool ok = false;
            const qint64 seconds = raw.toLongLong(&ok);
            if (!ok)
                throw EContactText("'" + raw.toString().toStdString() + "' is not a valid integer value");
            v.birthday = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
        } else if (*field == TPSTContactField::pcfAvatar) {
            if (raw.isEmpty())
                continue;
            // Without the abort option, Qt skips invalid characters and returns damaged bytes
            // instead of an error.
            auto decoded = QByteArray::fromBase64Encoding(raw.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw EContactText("the contact picture is not valid Base64");
            v.picture = *decoded;
        } else {
            v.text = unescapeValue(raw);
        }
        // A key given twice gives two entries, in the order of the text.
        values.append(v);
    }
    return values;
}

}  // namespace engine
