/*
 * Pins down the edge cases of the text helpers: tokenizing, word positions, padding, replacing,
 * comparing, trimming and splitting. Most cases are tables or single calls on literal text, with
 * no state shared between tests. Two ways of cutting text apart are kept distinct here: the parser
 * drops empty tokens, while SplitDelimitedText keeps empty parts and understands quotes.
 */
#include "foundation/strings/delimited_text.h"
#include "foundation/strings/string_parser.h"
#include "foundation/strings/word_utils.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Takes the parser by value, so the loop uses up this copy and not the caller's parser.
QStringList tokens(TStringParser parser)
{
    QStringList result;
    for (const QString& token : parser)
        result << token;
    return result;
}

TEST(StringParser, YieldsEveryNonEmptyTokenOnce)
{
    // Delimiters at the ends or in a row yield nothing: ";a;;b;" gives just "a" and "b".
    struct Case {
        const char* text;
        const char16_t* delimiters;
        QStringList expected;
    } cases[] = {
        {";a;;b;", u";,", {"a", "b"}},  {"a,b;c", u";,", {"a", "b", "c"}},     {"", u";", {}}, {"   ", u" ", {}},
        {"one", u";", {"one"}},         {"a\u013Bb", u"\u013B", {"a\u013Bb"}},  // the set holds ";" (0x3B), not U+013B
        {"a;b", u"\u013B", {"a", "b"}},  // a delimiter above 255 acts by its low byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokens(ParseByChars(QString::fromUtf8(c.text), QStringView(c.delimiters))), c.expected);
    }
}

TEST(StringParser, NextAndCurrentWalkTheText)
{
    TStringParser parser = ParseByChar(QStringLiteral("  key  value rest"), QLatin1Char(' '));
    // Current has already passed the leading spaces before the first Next. Each Next then also
    // skips the delimiters behind its token, which is why the two spaces after "key" are gone from
    // "value rest".
    EXPECT_EQ(parser.Current(), "key  value rest");
    EXPECT_EQ(parser.Next(), "key");
    EXPECT_EQ(parser.Current(), "value rest");
    EXPECT_EQ(parser.Next(), "value");
    EXPECT_FALSE(parser.Eof());
    EXPECT_EQ(parser.Next(), "rest");
    EXPECT_TRUE(parser.Eof());
    // Reading past the end is allowed and gives empty text.
    EXPECT_EQ(parser.Next(), "");
}

TEST(StringParser, SurrogatePairsStayWhole)
{
    // These four UTF-8 bytes are one character that QString holds as two UTF-16 units, so a parser
    // stepping by units must still return both together.
    const QString text = QString::fromUtf8("\xF0\x9F\x98\x80;x");
    EXPECT_EQ(tokens(ParseBySet(text, {u';'})), (QStringList{QString::fromUtf8("\xF0\x9F\x98\x80"), "x"}));
}

TEST(Words, CountPositionAndExtract)
{
    const TSysCharSet comma{u','};
    const QString text = QStringLiteral(",,a,,b");
    // Positions count from 1: in ",,a,,b" the word "a" stands at 3 and "b" at 6. Zero means that
    // there is no such word, both past the last one and for word number 0.
    EXPECT_EQ(WordCount(text, comma), 2);
    EXPECT_EQ(WordPosition(text, 1, comma), 3);
    EXPECT_EQ(WordPosition(text, 2, comma), 6);
    EXPECT_EQ(WordPosition(text, 3, comma), 0);
    EXPECT_EQ(WordPosition(text, 0, comma), 0);
    EXPECT_EQ(ExtractWord(1, text, comma), "a");
    EXPECT_EQ(ExtractWord(2, text, comma), "b");
    EXPECT_EQ(ExtractWord(3, text, comma), "");
    EXPECT_EQ(ExtractWord(2, QStringLiteral("one two  three"), {u' '}), "two");
    EXPECT_EQ(WordCount(QString(), comma), 0);
    EXPECT_EQ(WordCount(QStringLiteral("ä,ö"), {u','}), 2);
}

TEST(PadText, Modes)
{
    // When centring needs an odd number of fill characters, the extra one goes in front: "ab" to 5
    // needs three, two before and one behind. Text that already has the length or more is left as
    // it is, never cut.
    struct Case {
        const char* text;
        int length;
        PadMode mode;
        const char* expected;
    } cases[] = {
        {"ab", 5, PadMode::Append, "ab***"},  {"ab", 5, PadMode::Prepend, "***ab"}, {"ab", 5, PadMode::Centre, "**ab*"},
        {"ab", 6, PadMode::Centre, "**ab**"}, {"ab", 3, PadMode::Centre, "*ab"},    {"abc", 3, PadMode::Centre, "abc"},
        {"abcd", 2, PadMode::Append, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.length << " mode " << int(c.mode));
        QString text = QString::fromUtf8(c.text);
        PadText(text, QLatin1Char('*'), c.length, c.mode);
        EXPECT_EQ(text.toStdString(), c.expected);
    }
}

TEST(TextHelpers, ReplaceCompareTrim)
{
    // Matches are taken from the left without overlap, so "aaa" becomes "b" plus the remaining
    // "a". Inserted text is not searched again, or replacing "." by ".." could not end.
    EXPECT_EQ(StrReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(StrReplaceAll("aXa", "x", "b"), "aXa");
    EXPECT_EQ(StrReplaceAll("abc", "", "z"), "abc");
    EXPECT_EQ(StrReplaceAll("a.b.c", ".", ".."), "a..b..c");

    EXPECT_TRUE(IsSameText("RTF", "rtf"));
    // Case is ignored for the ASCII letters above but not for this umlaut pair.
    EXPECT_FALSE(IsSameText(QStringLiteral("Ä"), QStringLiteral("ä")));
    EXPECT_FALSE(IsSameText("ab", "abc"));
    EXPECT_TRUE(TextInArray("PST", {"ost", "pst"}));
    EXPECT_FALSE(TextInArray("pst", {}));

    EXPECT_EQ(LastChar(""), QChar(0));
    EXPECT_EQ(LastChar("ab"), QLatin1Char('b'));

    // Only the ends are trimmed, so the inner hyphen stays.
    EXPECT_EQ(TrimChars("--a-b--", {u'-'}), "a-b");
    EXPECT_EQ(TrimChars("----", {u'-'}), "");
    EXPECT_EQ(TrimChars("\u0100a\u0100", {u'\u0100'}), "\u0100a\u0100");  // never a member

    // The literal is in two pieces because a hex escape takes in every hex digit that follows:
    // "\x01a" would be the single character 0x1A.
    EXPECT_EQ(TrimControls(" \t\x01"
                           "a b\r\n"),
              "a b");
    EXPECT_EQ(TrimControls("\u00A0a\u00A0"), "\u00A0a\u00A0");  // no-break spaces stay
}

TEST(SplitDelimitedText, QuotesAndEmptyParts)
{
    // A delimiter inside quotes is plain text, a doubled quote stands for one quote, and an
    // unclosed quote runs to the end. "a;" has an empty second part, but empty input has no parts
    // at all.
    struct Case {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"pst;.ost", {"pst", ".ost"}}, {";pst;;.OST", {"", "pst", "", ".OST"}},
        {"a b;c", {"a b", "c"}},       {"a;", {"a", ""}},
        {"\"a;b\";c", {"a;b", "c"}},   {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}},          {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitDelimitedText(QString::fromUtf8(c.text), QLatin1Char(';')), c.expected);
    }
}

}  // namespace
