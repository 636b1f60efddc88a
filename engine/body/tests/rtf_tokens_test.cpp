/*
 * Checks RtfTokenReader on its own, below the level of the HTML and text readers. tokensOf drains
 * a reader and writes each token in a compact notation, so a case is one input string and one
 * expected string. The second suite calls skipUnicodeFallback on a fresh reader and compares what
 * is left of the input. Both suites are tables of edge cases whose descriptions go to the test
 * name generator.
 */
#include "engine/body/rtf_tokens.h"
#include "testing/case_names.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace body {
namespace {

// The tokens of `rtf` in a short notation: { } W:word W:word=N S:c X:hh
// (X:- for no byte) L T:run, and B:data for the data after a \binN.
std::string tokensOf(const char* rtf)
{
    const QString text = QString::fromUtf8(rtf);
    RtfTokenReader reader(text);
    QString out;
    for (RtfToken t = reader.next(); t.kind != RtfToken::Kind::End; t = reader.next()) {
        if (!out.isEmpty())
            out += u' ';
        switch (t.kind) {
        case RtfToken::Kind::GroupStart:
            out += u'{';
            break;
        case RtfToken::Kind::GroupEnd:
            out += u'}';
            break;
        case RtfToken::Kind::ControlWord:
            out += QLatin1String("W:");
            out += t.text;
            if (t.parameter)
                out += u'=' + QString::number(*t.parameter);
            // The data must be taken right after the \bin token and before the next call to
            // next(), which would otherwise read it as RTF. A \bin without a parameter asks for 0
            // characters.
            if (t.text == QLatin1String("bin")) {
                out += QLatin1String(" B:");
                out += reader.binaryData(t.parameter.value_or(0));
            }
            break;
        case RtfToken::Kind::ControlSymbol:
            out += QLatin1String("S:");
            out += t.text;
            break;
        case RtfToken::Kind::HexByte:
            // The cast keeps the value within 0 to 255, so a byte above 7f prints as two digits
            // such as e9 rather than as a negative number. An escape that gave no byte is still a
            // token, shown as X:-.
            out += t.byte ? QStringLiteral("X:%1").arg(quint8(*t.byte), 2, 16, QChar(u'0')) : QStringLiteral("X:-");
            break;
        case RtfToken::Kind::LineEnd:
            out += u'L';
            break;
        case RtfToken::Kind::Text:
            out += QLatin1String("T:");
            out += t.text;
            break;
        case RtfToken::Kind::End:
            break;
        }
    }
    return out.toStdString();
}

struct TokenCase {
    const char* what;
    const char* rtf;
    const char* tokens;
};

class ReadTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ReadTokens, GivesTheTokens)
{
    EXPECT_EQ(tokensOf(GetParam().rtf), GetParam().tokens);
}

// A parameter takes at most ten digits, so 12345678901 splits into 1234567890 and the text 1. Ten
// digits that exceed an int, as 2147483648 does, go back to the text whole, together with the
// space after them. A bad hex escape swallows two characters when two are there (\'zzq leaves q),
// but leaves a single last one as text. With \bin4 the data is the four characters {}\' and
// reading resumes at x.
INSTANTIATE_TEST_SUITE_P(
    Edges, ReadTokens,
    ::testing::Values(TokenCase{"word at the end", "a\\par", "T:a W:par"},
                      TokenCase{"backslash at the end", "a\\", "T:a"},
                      TokenCase{"one space ends a word", "\\b0  x", "W:b=0 T: x"},
                      TokenCase{"word ends at a non-letter", "\\fs20\\b-x", "W:fs=20 W:b T:-x"},
                      TokenCase{"negative parameter", "\\u-4064?", "W:u=-4064 T:?"},
                      TokenCase{"largest int", "\\fs2147483647 x", "W:fs=2147483647 T:x"},
                      TokenCase{"parameter over int is text", "\\fs2147483648 x", "W:fs T:2147483648 x"},
                      TokenCase{"eleventh character is text", "\\fs12345678901", "W:fs=1234567890 T:1"},
                      TokenCase{"non-ASCII letter is a symbol", "\\\xc3\xa9x", "S:\xc3\xa9 T:x"},
                      TokenCase{"symbols", "\\~\\\\\\{\\*", "S:~ S:\\ S:{ S:*"},
                      TokenCase{"hex byte", "caf\\'e9!", "T:caf X:e9 T:!"},
                      TokenCase{"hex that is no number", "\\'zzq", "X:- T:q"},
                      TokenCase{"hex cut after one digit", "\\'e", "X:- T:e"},
                      TokenCase{"hex cut at the quote", "\\'", "X:-"}, TokenCase{"line ends", "a\r\nb", "T:a L L T:b"},
                      TokenCase{"bin data is not read as RTF", "\\bin4 {}\\'x}", "W:bin=4 B:{}\\' T:x }"},
                      TokenCase{"bin without a parameter", "\\bin x", "W:bin B: T:x"},
                      TokenCase{"negative bin", "\\bin-5 abc", "W:bin=-5 B: T:abc"},
                      TokenCase{"bin past the end", "\\bin999999999 ab", "W:bin=999999999 B:ab"}),
    testing_support::namedBy([](const TokenCase& c) { return c.what; }));

struct FallbackCase {
    const char* what;
    const char* rtf;
    int count;
    const char* rest;  // what follows the fallback
};

class SkipFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(SkipFallback, LeavesWhatFollows)
{
    const QString text = QString::fromUtf8(GetParam().rtf);
    RtfTokenReader reader(text);
    reader.skipUnicodeFallback(GetParam().count);
    // position() is an index into text, so mid() from there is the unread part.
    EXPECT_EQ(text.mid(reader.position()).toStdString(), GetParam().rest);
}

// The count is in fallback units, not characters: \'80\'81 is eight characters but two units. A
// brace or a control word stops the skip early and stays unread, so a count of 3 on a}b consumes
// just the a. A count larger than the input stops at its end.
INSTANTIATE_TEST_SUITE_P(Edges, SkipFallback,
                         ::testing::Values(FallbackCase{"one character", "?x", 1, "x"},
                                           FallbackCase{"none", "?x", 0, "?x"},
                                           FallbackCase{"hex escape counts as one", "\\'80\\'81x", 2, "x"},
                                           FallbackCase{"brace ends it early", "a}b", 3, "}b"},
                                           FallbackCase{"control word ends it early", "a\\par", 3, "\\par"},
                                           FallbackCase{"cut hex escape", "\\'8", 1, ""},
                                           FallbackCase{"more than there is", "ab", 5, ""}),
                         testing_support::namedBy([](const FallbackCase& c) { return c.what; }));

}  // namespace
}  // namespace body
