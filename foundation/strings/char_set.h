#pragma once
// A set of 8-bit character codes, as the word and parser helpers take it. A
// UTF-16 character above 255 is never a member.

#include <QChar>
#include <QStringView>

#include <bitset>
#include <initializer_list>

namespace foundation {

class TSysCharSet {
public:
    TSysCharSet() = default;
    // The given characters; any above 255 are left out.
    TSysCharSet(std::initializer_list<char16_t> chars)
    {
        for (char16_t c : chars)
            add(c);
    }
    // The characters' low eight bits ("\u013B" counts as ";").
    static TSysCharSet fromLowBytes(QStringView chars)
    {
        TSysCharSet set;
        for (QChar c : chars)
            set.m_bits.set(c.unicode() & 0xFF);
        return set;
    }

    void add(char16_t c)
    {
        if (c < 256)
            m_bits.set(c);
    }
    bool contains(QChar c) const { return c.unicode() < 256 && m_bits.test(c.unicode()); }
    bool isEmpty() const { return m_bits.none(); }

    friend bool operator==(const TSysCharSet&, const TSysCharSet&) = default;

private:
    std::bitset<256> m_bits;
};

}  // namespace foundation
