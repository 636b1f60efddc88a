#pragma once

#include <QStringView>

#include <optional>

namespace body {

// One lexical unit of RTF. The readers of message bodies each keep their own
// state machine over these.
struct RtfToken {
    enum class Kind {
        End,            // no more input; a backslash that ends the input is nothing either
        GroupStart,     // {
        GroupEnd,       // }
        ControlWord,    // \word, \wordN (N a signed number that fits an int), one space after it eaten
        ControlSymbol,  // a backslash and one character that is not an ASCII letter
        HexByte,        // \'hh
        LineEnd,        // a bare CR or LF, which RTF ignores
        Text,           // a run of anything else
    };
    Kind kind = Kind::End;
    QStringView text;              // the word, the symbol's character, or the run
    std::optional<int> parameter;  // of a control word; absent when missing or out of int range
    std::optional<char> byte;      // of a \'hh; absent when hh is no hex number or the input ends early
};

class RtfTokenReader {
public:
    // Reads from the index "from" on, for scanners that look at the text
    // themselves and take only some pieces as tokens.
    explicit RtfTokenReader(QStringView rtf, qsizetype from = 0) : m_s(rtf), m_pos(from) {}

    RtfToken next();
    bool atEnd() const { return m_pos >= m_s.size(); }
    qsizetype position() const { return m_pos; }

    // The data of "\binN": the next N characters, none for a negative N, the
    // rest of the input when fewer remain.
    QStringView binaryData(int length);

    // Passes over the characters a "\uN" is followed by for readers without
    // Unicode. A "\'hh" counts as one; a brace or another control word ends
    // them early, since writers count them loosely.
    void skipUnicodeFallback(int count);

private:
    RtfToken controlWord();

    QStringView m_s;
    qsizetype m_pos;
};

}  // namespace body
