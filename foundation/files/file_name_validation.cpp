/*
 * Builds the name in one pass over the trimmed text, then corrects it in steps whose order
 * matters. Characters are replaced before the length is cut, so the extension is looked for in a
 * text that no longer holds a delimiter. The test for "." and ".." comes last, since dropping dots
 * can still produce such a name: without vfStrict, five dots shrink to "..", which ends as "._".
 */
#include "foundation/files/file_name_validation.h"

#include "foundation/files/path_text.h"
#include "foundation/strings/word_utils.h"

namespace foundation {

namespace {

bool isForbidden(char16_t c, bool strict)
{
    if (c < 32)
        return true;
    switch (c) {
    case u'"':
    case u'*':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
        return true;
    case u'#':
    case u'%':
    case u'&':
    case u'+':
    case u'{':
    case u'}':
    case u'~':
        return strict;
    default:
        return false;
    }
}

}  // namespace

QString ValidateFileName(const QString& name, unsigned flags, int reserve)
{
    const bool strict = (flags & vfStrict) != 0;

    const QString trimmed = TrimControls(name);
    QString result;
    result.reserve(trimmed.size());
    for (QChar ch : trimmed) {
        const char16_t c = ch.unicode();
        if (c == u'\u200E')
            continue;
        // Strict names take no two dots in a row either; the pair starts anew
        // after the replacement: "..." -> "._."
        const bool dotAfterDot = strict && c == u'.' && !result.isEmpty() && result.back() == QLatin1Char('.');
        if (isForbidden(c, strict) || dotAfterDot) {
            result += QLatin1Char('_');
        } else {
            result += QChar(c);
        }
    }

    while (result.endsWith(QLatin1String("...")))
        result.chop(3);

    if (flags & vfLimitLength) {
        const qsizetype maximum = strict ? 123 : 255;
        if (result.size() > maximum - reserve) {
            const QString ext = ExtractFileExt(result);
            const QString stem = result.left(result.size() - ext.size());
            // Without vfStrict, a 300-character name ending in ".txt" with reserve 10 keeps 255 -
            // 4 - 10 = 241 characters of stem, 245 in all. The floor of 0 is needed because left()
            // returns the whole string for a negative count.
            result = stem.left(qMax<qsizetype>(0, maximum - ext.size() - reserve)) + ext;
        }
    }

    if (flags & vfPlainAscii) {
        // One unit is replaced by one, so the length reached above does not change.
        for (QChar& c : result) {
            if (c.unicode() > 127 || c == QLatin1Char('?'))
                c = QLatin1Char('_');
        }
    }

    // "." and ".." would name the folder itself or its parent.
    if (result == QLatin1String("."))
        result = QStringLiteral("_");
    else if (result == QLatin1String(".."))
        result = QStringLiteral("._");
    return result;
}

}  // namespace foundation
