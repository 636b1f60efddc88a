/*
 * Turns an EmlContent into the lines of a MIME mail. buildEml collects the header fields that have
 * a value, then appends one text part, both parts as multipart/alternative, or just the blank line
 * that ends the header. Header text outside printable ASCII passes through utf8Pieces into encoded
 * words, and bodies are always Base64. Nothing is kept between calls; only a freshly made boundary
 * differs from one run to the next.
 */
#include "engine/mail/eml_builder.h"

#include <QRandomGenerator>

namespace {

constexpr int kBase64LineLength = 76;
// A line holding encoded words should not pass 76 characters (RFC 2047 2):
// 39 bytes make a 64-character word, which leaves room for "Subject: ".
constexpr int kEncodedWordBytes = 39;

// Tab, CR, LF and DEL fail the test as well as 8-bit text. An empty text passes, so
// encodeHeaderText returns it unchanged and buildEml then drops the field.
bool isPlainAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Splits UTF-8 text into pieces of at most n bytes without cutting a
// character. Every piece but the last is cut at a multiple of 3 bytes where
// the characters allow it, so that no encoded word but the last carries
// Base64 padding: readers that join adjacent encoded words before decoding
// them (GMime among them) stop at the first padding and lose the rest.
QList<QByteArray> utf8Pieces(const QString& text, int n)
{
    // One element per character: an emoji's two UTF-16 units are converted together into 4 bytes,
    // which no later cut can separate.
    QList<QByteArray> chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        chars.append(QStringView(text).mid(i, len).toUtf8());
        i += len - 1;
    }
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < chars.size()) {
        qsizetype end = start;
        qsizetype cut = -1;
        int bytes = 0;
        // The first character is taken whatever its size, so each round advances and the loop
        // ends.
        while (end < chars.size() && (end == start || bytes + chars[end].size() <= n)) {
            bytes += int(chars[end].size());
            ++end;
            if (bytes % 3 == 0)
                cut = end;
        }
        // With n = 39, 19 two-byte letters fit (38 bytes), but the cut goes back to 18 letters: 36
        // bytes make 48 Base64 characters without padding. The rest of the text is taken whole, as
        // the last word may be padded.
        if (end == chars.size() || cut < 0)
            cut = end;
        QByteArray piece;
        for (qsizetype i = start; i < cut; ++i)
            piece += chars[i];
        pieces.append(piece);
        start = cut;
    }
    return pieces;
}

// RFC 5322 display name: an atom sequence as it stands, otherwise a quoted string.
QString displayName(const QString& name)
{
    // An encoded word must stay outside quotes, since readers do not decode it within a quoted
    // string.
    if (!isPlainAscii(name))
        return encodeHeaderText(name);
    static const QString kSpecials = QStringLiteral("()<>[]:;@\\,.\"");
    bool needsQuotes = name.trimmed() != name;
    for (QChar c : name) {
        if (kSpecials.contains(c))
            needsQuotes = true;
    }
    if (!needsQuotes)
        return name;
    QString quoted = QStringLiteral("\"");
    for (QChar c : name) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

QString fromField(const EmlContent& c)
{
    const QString name = c.senderName.trimmed();
    const QString address = c.senderAddress.trimmed();
    // The address joins the name only when it is printable ASCII; otherwise the name stands alone.
    // Without a name the address stands bare, encoded if need be, and with neither the result is
    // empty and no From field is written.
    if (!name.isEmpty() && !address.isEmpty() && isPlainAscii(address))
        return displayName(name) + QStringLiteral(" <") + address + u'>';
    if (!name.isEmpty())
        return displayName(name);
    return encodeHeaderText(address);
}

void appendBase64(QStringList& lines, const QString& text)
{
    // 76 is a multiple of 4, so each line holds whole Base64 groups: 58 bytes give 80 characters,
    // in lines of 76 and 4.
    const QByteArray encoded = text.toUtf8().toBase64();
    for (qsizetype pos = 0; pos < encoded.size(); pos += kBase64LineLength)
        lines.append(QString::fromLatin1(encoded.mid(pos, kBase64LineLength)));
}

void appendTextPart(QStringList& lines, const char* subtype, const QString& text)
{
    lines.append(QStringLiteral("Content-Type: text/%1; charset=\"utf-8\"").arg(QLatin1String(subtype)));
    lines.append(QStringLiteral("Content-Transfer-Encoding: base64"));
    // The blank line ends the part's header. For a mail with a single body these fields continue
    // the mail's own header, and this line ends that.
    lines.append(QString());
    appendBase64(lines, text);
}

// The boundary is not compared with the bodies and need not be: Base64 has no "-", so no body line
// can look like a delimiter.
QString newBoundary()
{
    return QStringLiteral("----=_NextPart_%1_%2")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

}  // namespace

QString encodeHeaderText(const QString& text)
{
    if (isPlainAscii(text))
        return text;
    QStringList words;
    for (const QByteArray& piece : utf8Pieces(text, kEncodedWordBytes))
        words.append(QStringLiteral("=?utf-8?B?") + QString::fromLatin1(piece.toBase64()) + QStringLiteral("?="));
    // Folded: each further encoded word on a continuation line.
    return words.join(QStringLiteral("\r\n "));
}

QString formatMailDate(const QDateTime& date)
{
    // Qt counts weekdays and months from 1, hence the - 1 below. An invalid date would give 0 and
    // an index before the table, so callers check isValid() first, as buildEml does.
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = date.date();
    const QTime t = date.time();
    const int offsetMinutes = date.offsetFromUtc() / 60;
    // The sign is printed apart from the digits: -570 minutes become "-0930", and -30 become
    // "-0030", where an hour of 0 could not show it.
    const int absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return QString::asprintf("%s, %d %s %d %.2d:%.2d:%.2d %s%.2d%.2d", kDays[d.dayOfWeek() - 1], d.day(),
                             kMonths[d.month() - 1], d.year(), t.hour(), t.minute(), t.second(),
                             offsetMinutes < 0 ? "-" : "+", absMinutes / 60, absMinutes % 60);
}

QStringList buildEml(const EmlContent& content, const QString& boundary)
{
    QStringList header;
    // Splitting keeps one list element per line of the mail. The only CR LF a value can hold here
    // are the folds of encodeHeaderText, as raw line breaks were encoded.
    auto field = [&](const char* name, const QString& value) {
        if (value.isEmpty())
            return;
        // An encoded value may be folded over several lines.
        const QStringList folded = (QLatin1String(name) + QStringLiteral(": ") + value).split(QStringLiteral("\r\n"));
        header.append(folded);
    };
    field("From", fromField(content));
    field("Subject", encodeHeaderText(content.subject));
    if (content.date.isValid())
        field("Date", formatMailDate(content.date));
    header.append(QStringLiteral("MIME-Version: 1.0"));

    QStringList lines = header;
    const bool hasText = !content.textBody.isEmpty();
    const bool hasHtml = !content.htmlBody.isEmpty();
    // Plain text comes first because the parts of an alternative are ordered from the plainest to
    // the preferred one.
    if (hasText && hasHtml) {
        const QString b = boundary.isEmpty() ? newBoundary() : boundary;
        lines.append(QStringLiteral("Content-Type: multipart/alternative;"));
        lines.append(QStringLiteral("\tboundary=\"%1\"").arg(b));
        lines.append(QString());
        // Text ahead of the first delimiter is skipped by MIME readers; only programs that do not
        // know MIME show it.
        lines.append(QStringLiteral("This is a multi-part message in MIME format."));
        lines.append(QString());
        lines.append(QStringLiteral("--") + b);
        appendTextPart(lines, "plain", content.textBody);
        lines.append(QString());
        lines.append(QStringLiteral("--") + b);
        appendTextPart(lines, "html", content.htmlBody);
        lines.append(QString());
        lines.append(QStringLiteral("--") + b + QStringLiteral("--"));
    } else if (hasText || hasHtml) {
        appendTextPart(lines, hasText ? "plain" : "html", hasText ? content.textBody : content.htmlBody);
    } else {
        lines.append(QString());
    }
    return lines;
}
