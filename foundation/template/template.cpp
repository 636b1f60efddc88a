/*
 * Splits a pattern into literal pieces and macros, formats values for the macros and joins
 * everything again. The TTemplate constructor collects characters and hands each finished run to
 * endPiece, which stores it in FTemplate and, for a macro, adds a record to FMacro. FMacro owns
 * the records and FTemplate points at them, so a Value set through GetMacro or the iterator shows
 * up in the next call of Value().
 */
#include "foundation/template/template.h"

#include "foundation/template/date_time_format.h"

#include <QLocale>

#include <climits>

namespace foundation {

namespace {

// The day a date-time of zero days counts from; a value on it is a bare time.
const QDate kZeroDay(1899, 12, 30);

int toIntOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

bool forbiddenInFileName(QChar c, bool allowFolders)
{
    const char16_t u = c.unicode();
    if (u < 32)
        return true;
    switch (u) {
    case u'/':
    case u'\\':
        return !allowFolders;
    case u'"':
    case u'*':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'|':
        return true;
    default:
        return false;
    }
}

}  // namespace

bool TMacro::IsName(const QString& s) const
{
    return Name.compare(s, Qt::CaseInsensitive) == 0;
}

QString TMacro::FormatInteger(qint64 n) const
{
    const int width = toIntOr(Format, 0);
    return QString::number(n).rightJustified(qMax(width, 0), u'0');
}

QString TMacro::FormatDateTime(const QDateTime& d) const
{
    if (!Format.isEmpty())
        return FormatDateTimePattern(Format, d);
    if (d.date().isValid() && d.date() != kZeroDay)
        return QLocale().toString(d.date(), QLocale::ShortFormat);
    return FormatDateTimePattern(QStringLiteral("hhnnss"), d);
}

QString TMacro::FormatString(const QString& s) const
{
    // A dash anywhere picks the range form before the number is tried, so "-3" means 1 to 3 and
    // not a negative length. "2-4" gives count 3 from index 1: "bcd" of "abcdef".
    const qsizetype dash = Format.indexOf(u'-');
    if (dash >= 0) {
        // Range a-b, 1-based and inclusive; 64-bit so that an open end does not overflow.
        const qint64 a = toIntOr(Format.left(dash), 1);
        const qint64 b = toIntOr(Format.mid(dash + 1), INT_MAX);
        const qint64 count = b - a + 1;
        if (count <= 0)
            return QString();
        const qint64 from = a < 1 ? 0 : a - 1;
        if (from >= s.size())
            return QString();
        return s.mid(from, qMin<qint64>(count, s.size() - from));
    }
    const int n = toIntOr(Format, 0);
    if (n > 0)
        return s.left(n);
    if (Format.isEmpty())
        return s;
    if (Format.size() >= 2 && Format.at(0) == u'*') {
        const qsizetype at = s.indexOf(Format.at(1));
        return at < 0 ? s : s.left(at);
    }
    const QChar x = Format.at(0);
    const QChar y = Format.size() >= 2 ? Format.at(1) : x;
    const qsizetype start = s.indexOf(x);
    if (start < 0)
        return QString();
    QString out;
    for (qsizetype i = start + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // x is tested before y: repeated x characters are dropped, and when Format is a single
        // character, which makes y equal x, the copy runs to the end of s.
        if (c == x)
            continue;
        if (c == y)
            break;
        out += c;
    }
    return out;
}

QString TMacro::Text() const
{
    return Format.isEmpty() ? u'[' + Name + u']' : u'[' + Name + u':' + Format + u']';
}

TTemplate::TTemplate(const QString& pattern, TTemplateOptions options, const QString& delimiters)
    : FOptions(options), FOpen(delimiters.size() > 0 ? delimiters.at(0) : QChar(u'[')),
      FClose(delimiters.size() > 1 ? delimiters.at(1) : QChar(u']')),
      FormatDivider(delimiters.size() > 2 ? delimiters.at(2) : QChar(u':'))
{
    bool inMacro = false;
    QString piece;
    for (const QChar c : pattern) {
        // Inside a macro a second opening delimiter is plain text, as is a closing one outside:
        // there is no nesting.
        if (!inMacro && c == FOpen) {
            endPiece(piece, false);
            inMacro = true;
        } else if (inMacro && c == FClose) {
            endPiece(piece, true);
            inMacro = false;
        } else {
            piece += c;
        }
    }
    // A macro left open at the end still counts as a macro.
    endPiece(piece, inMacro);
}

void TTemplate::endPiece(QString& piece, bool inMacro)
{
    // An empty run leaves no trace, so "[]" yields neither a piece nor a macro.
    if (piece.isEmpty())
        return;
    if (!inMacro) {
        FTemplate.append(Piece{piece, nullptr});
        piece.clear();
        return;
    }
    auto macro = std::make_unique<TMacro>();
    const qsizetype divider = piece.indexOf(FormatDivider);
    if (divider >= 0) {
        macro->Name = piece.left(divider).trimmed().toLower();
        macro->Format = piece.mid(divider + 1).trimmed();
    } else {
        macro->Name = piece.trimmed();
    }
    // The pointer is taken before the move empties `macro`. It stays valid while FMacro grows,
    // since the vector moves the unique_ptr and not the record.
    FTemplate.append(Piece{FOpen + piece + FClose, macro.get()});
    FMacro.push_back(std::move(macro));
    piece.clear();
}

TMacro& TTemplate::GetMacro(int index)
{
    // A bad index throws std::out_of_range; a negative one turns into a huge std::size_t and ends
    // up there too.
    return *FMacro.at(std::size_t(index));
}

const TMacro& TTemplate::GetMacro(int index) const
{
    return *FMacro.at(std::size_t(index));
}

void TTemplate::ClearValues()
{
    for (auto& m : FMacro)
        m->Value.clear();
}

QString TTemplate::Value() const
{
    QString out;
    for (const Piece& p : FTemplate)
        out += p.macro ? p.macro->Value : p.text;
    if (FOptions.testFlag(TTemplateOptionsType::toFileName)) {
        const bool allowFolders = FOptions.testFlag(TTemplateOptionsType::toAllowFolders);
        // Runs over the joined text, so literal pieces are changed like macro values. Each
        // forbidden character is swapped for one "_", so the length stays.
        for (QChar& c : out) {
            if (forbiddenInFileName(c, allowFolders))
                c = u'_';
        }
    }
    return out;
}

}  // namespace foundation
