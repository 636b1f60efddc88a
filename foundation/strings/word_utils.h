#pragma once
// Word and character helpers on UTF-16 texts. A "word" is a run of
// characters outside a delimiter set; positions are 1-based as in the
// callers' texts.

#include "foundation/strings/char_set.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace foundation {

// The n-th word (from 1), empty when there are fewer than n words.
//   ExtractWord(2, ",,a,,b", {u','}) == "b"
QString ExtractWord(int n, const QString& text, const TSysCharSet& delimiters);
// The 1-based position of the n-th word's first character; 0 when none.
int WordPosition(const QString& text, int n, const TSysCharSet& delimiters);
// The number of words (runs of delimiters count once).
int WordCount(const QString& text, const TSysCharSet& delimiters);

enum class PadMode {
    Append = 0,   // pad at the end
    Prepend = 1,  // pad in front
    Centre = 2,   // half the shortfall (rounded down) at the end, the rest in front
};
// Pads `text` with `pad` up to `length`; a text at or over it is unchanged.
//   "ab", '*', 5, Centre -> "**ab*"
void PadText(QString& text, QChar pad, int length, PadMode mode);

// Every non-overlapping occurrence of `pattern`, left to right, replaced;
// case-sensitive; an empty pattern changes nothing. ("aaa", "aa", "b") -> "ba"
QString StrReplaceAll(const QString& text, const QString& pattern, const QString& replacement);

// Equal after lower-casing the ASCII letters only ("Ä" and "ä" differ).
bool IsSameText(const QString& a, const QString& b);
// IsSameText with any element.
bool TextInArray(const QString& text, const QStringList& array);

// The last character; QChar(0) for an empty text.
QChar LastChar(const QString& text);

// The text without the set's characters at both ends.
QString TrimChars(const QString& text, const TSysCharSet& chars);
// The text without blanks and control characters (U+0000-U+0020) at both
// ends. Unlike QString::trimmed, other Unicode spaces stay.
QString TrimControls(const QString& text);

}  // namespace foundation
