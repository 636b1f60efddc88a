#pragma once
// A tokenizer over a text split at the characters of a delimiter set, usable
// in a range-for:
//
//   for (const QString& part : ParseByChars(text, u";,"))
//       ...  // every non-empty part, in order
//
// The parser keeps its own (implicitly shared, so cheap) copy of the text.

#include "foundation/strings/char_set.h"

#include <QString>
#include <QStringView>

#include <cstddef>

namespace foundation {

class TStringParser {
public:
    // Remembers the set, starts at the beginning of `text` and skips the
    // delimiters there.
    TStringParser(const QString& text, const TSysCharSet& delimiters);

    // The token from the current position up to the next delimiter (or the
    // end), then skips the delimiters after it. Empty at the end.
    QString Next();
    // Whether the whole text has been read. (Not named EOF: that is a macro.)
    bool Eof() const { return m_current >= m_text.size(); }
    // The rest of the text from the current position.
    QString Current() const { return m_text.mid(m_current); }

    class Iterator {
    public:
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        const QString& operator*() const { return m_token; }
        Iterator& operator++()
        {
            moveNext();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_atEnd == other.m_atEnd; }

    private:
        friend class TStringParser;
        explicit Iterator(TStringParser* parser) : m_parser(parser), m_atEnd(false) { moveNext(); }
        // As the enumerator of a for-each: notes whether anything was left,
        // then takes the next token.
        void moveNext()
        {
            m_atEnd = m_parser->Eof();
            m_token = m_parser->Next();
        }
        TStringParser* m_parser = nullptr;
        QString m_token;
        bool m_atEnd = true;
    };

    // Walks the tokens from the current position; the parser advances with it.
    Iterator begin() { return Iterator(this); }
    Iterator end() { return Iterator(); }

private:
    void skipDelimiters();

    QString m_text;
    TSysCharSet m_delimiters;
    qsizetype m_current = 0;
};

// Under its interface name, for readers who look for it.
using IStringParser = TStringParser;

TStringParser ParseBySet(const QString& text, const TSysCharSet& delimiters);
// The set is built from the low eight bits of each character of `delimiters`.
TStringParser ParseByChars(const QString& text, QStringView delimiters);
TStringParser ParseByChar(const QString& text, QChar delimiter);

}  // namespace foundation
