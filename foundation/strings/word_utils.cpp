/*
 * Finds, counts, cuts, pads, replaces, compares and trims text one UTF-16 code unit at a time,
 * keeping no state between calls. WordPosition and WordCount share one test for a word's start: a
 * non-delimiter that opens the text or follows a delimiter. ExtractWord begins at the position
 * WordPosition returns, and TextInArray leaves each comparison to IsSameText.
 */
#include "foundation/strings/word_utils.h"

namespace foundation {

int WordPosition(const QString& text, int n, const TSysCharSet& delimiters)
{
    if (n < 1)
        return 0;
    int words = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The i == 0 test comes first so that text[i - 1] is not read in front of the text.
        const bool starts = !delimiters.contains(text[i]) && (i == 0 || delimiters.contains(text[i - 1]));
        if (starts && ++words == n)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int WordCount(const QString& text, const TSysCharSet& delimiters)
{
    int words = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!delimiters.contains(text[i]) && (i == 0 || delimiters.contains(text[i - 1])))
            ++words;
    }
    return words;
}

QString ExtractWord(int n, const QString& text, const TSysCharSet& delimiters)
{
    const int start = WordPosition(text, n, delimiters);
    if (start == 0)
        return {};
    // Turns the 1-based start into an index: in ",,a,,b" the second word has position 6, so the
    // scan runs from 5 to 6 and one character is cut.
    qsizetype end = start - 1;
    while (end < text.size() && !delimiters.contains(text[end]))
        ++end;
    return text.mid(start - 1, end - (start - 1));
}

void PadText(QString& text, QChar pad, int length, PadMode mode)
{
    const qsizetype shortfall = length - text.size();
    if (shortfall <= 0)
        return;
    switch (mode) {
    case PadMode::Append:
        text += QString(shortfall, pad);
        break;
    case PadMode::Prepend:
        text.prepend(QString(shortfall, pad));
        break;
    case PadMode::Centre:
        if (shortfall > 1)
            text += QString(shortfall / 2, pad);
        // Measured from the text as already grown, so an odd character goes in front: "ab" to 7
        // gets 2 behind, then 7 - 4 = 3 in front.
        text.prepend(QString(length - text.size(), pad));
        break;
    }
}

QString StrReplaceAll(const QString& text, const QString& pattern, const QString& replacement)
{
    // Without this QString::replace would insert the replacement around every character.
    if (pattern.isEmpty())
        return text;
    QString result = text;
    return result.replace(pattern, replacement, Qt::CaseSensitive);
}

namespace {

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

}  // namespace

bool IsSameText(const QString& a, const QString& b)
{
    // Folding maps one unit to one unit, so texts of different length cannot match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

bool TextInArray(const QString& text, const QStringList& array)
{
    for (const QString& element : array) {
        if (IsSameText(text, element))
            return true;
    }
    return false;
}

QChar LastChar(const QString& text)
{
    return text.isEmpty() ? QChar(0) : text.back();
}

QString TrimChars(const QString& text, const TSysCharSet& chars)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && chars.contains(text[begin]))
        ++begin;
    while (end > begin && chars.contains(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString TrimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace foundation
