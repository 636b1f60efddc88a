#include "foundation/enumeration/regex_file_filter.h"

#include "foundation/strings/string_parser.h"
#include "platform/system/file_name_bytes.h"

#include <QStringList>

namespace foundation {

namespace {

QString translatePart(const QString& part)
{
    QString out;
    for (qsizetype at = 0; at < part.size(); ++at) {
        const QChar c = part.at(at);
        if (c == QLatin1Char('*')) {
            out += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('.');
        } else if (c.isHighSurrogate() && at + 1 < part.size() && part.at(at + 1).isLowSurrogate()) {
            // One character in two halves: escaped apart, the halves would
            // no longer be UTF-16.
            out += QRegularExpression::escape(part.mid(at, 2));
            ++at;
        } else {
            // Every other character stands for itself: "+", "(" and the
            // rest would otherwise change what the expression means.
            out += QRegularExpression::escape(QString(c));
        }
    }
    return out;
}

}  // namespace

std::optional<QRegularExpression> TRegExFileFilter::maskExpression(const QString& mask)
{
    const QString trimmed = mask.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("*") || trimmed == QLatin1String("*.*"))
        return std::nullopt;
    QStringList alternatives;
    for (QString part : ParseByChars(mask, u";,")) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        // A bare word is an extension ("data" is "*.data"); a dotless part
        // with wildcards is a name mask, so "~*" excludes "~x.pst".
        if (!part.contains(QLatin1Char('.')) && !part.contains(QLatin1Char('*')) && !part.contains(QLatin1Char('?')))
            part.prepend(QLatin1String("*."));
        // \z, not "$": a name must not match by ignoring a final line break.
        alternatives.append(QLatin1String("(^(") + translatePart(sys::MatchableFileName(part)) +
                            QLatin1String(")\\z)"));
    }
    return QRegularExpression(alternatives.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption |
                                                                       QRegularExpression::DotMatchesEverythingOption |
                                                                       QRegularExpression::DontCaptureOption);
}

TRegExFileFilter::TRegExFileFilter(const QString& filter, const QString& exclude)
    : m_filter(maskExpression(filter)), m_exclude(maskExpression(exclude))
{
}

bool TRegExFileFilter::IsValidFile(const QString& fileName) const
{
    const QString name = sys::MatchableFileName(fileName);
    return (!m_filter || m_filter->match(name).hasMatch()) && (!m_exclude || !m_exclude->match(name).hasMatch());
}

}  // namespace foundation
