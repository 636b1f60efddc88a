/*
 * Feeds fixed argument lists to TCmdParser and compares the "name=value" entries it leaves in
 * FParams, then checks the functions that quote, join and split command text. Arguments that
 * belong to no key become "%1=", "%2=" and so on. The parser cases run from one table, while the
 * error for an unknown key and the text functions have tests of their own.
 */
#include "options/cmdline/cmd_parser.h"
#include "options/cmdline/command_text.h"

#include <gtest/gtest.h>

using options::EInvalidParam;
using options::joinCommandArguments;
using options::quoteCommandArgument;
using options::splitCommandText;
using options::TCmdParser;

namespace {

// Several names begin alike on purpose: "-limit10" has to be read as limit with 10, not as l with
// "imit10". Names with a leading hyphen are switches, which take no value from the next argument.
const QStringList kKeys = {"log", "limit", "list", "l", "wizard", "-fo", "-fo:off", "-fo:on"};

struct ParseCase {
    const char* name;
    QStringList args;  // without the program path
    QStringList entries;
    // In these cases it counts the positionals before the first ordinary key. "list" with its file
    // counts as one of them, and positionals after a key add nothing.
    int unknowParams;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case name instead of
// the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CmdParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CmdParserCases, GivesTheEntries)
{
    const ParseCase& c = GetParam();
    TCmdParser parser(kKeys, QStringList{"/usr/bin/tarvel"} + c.args);
    parser.Execute();
    EXPECT_EQ(parser.FParams.join(" | ").toStdString(), c.entries.join(" | ").toStdString());
    EXPECT_EQ(parser.UnknowParams, c.unknowParams);
}

// In the "list" case the list takes position 1, so "out.pst" becomes "%2" although no "%1" entry
// exists.
const ParseCase kParseCases[] = {
    {"SourcesDestinationThenKeys",
     {"a.ost", "b.pst", "-log", "/tmp/l g.txt", "-fo"},
     {"%1=a.ost", "%2=b.pst", "log=/tmp/l g.txt", "-fo="},
     2},
    {"GluedValue", {"-limit10"}, {"limit=10"}, 0},
    {"SwitchWithState", {"-fo:off"}, {"-fo:off="}, 0},
    // A hyphen inside an argument does not split it.
    {"HyphenInsideValue", {"-log", "/home/me/my-data/x.txt"}, {"log=/home/me/my-data/x.txt"}, 0},
    {"HyphenInsideSource", {"/home/me/my-list.ost", "out-1.pst"}, {"%1=/home/me/my-list.ost", "%2=out-1.pst"}, 2},
    {"ListKeyCountsAsPositional", {"list", "files.txt", "out.pst"}, {"list=files.txt", "%2=out.pst"}, 2},
    {"NothingButTheProgram", {}, {}, 0},
    {"EnDashPrefix", {QString(QChar(0x2013)) + "log", "x.txt"}, {"log=x.txt"}, 0},
    // "/" is no key prefix: an absolute path stays a parameter.
    {"SlashIsNoPrefix", {"/log"}, {"%1=/log"}, 1},
    {"FullNameWithoutPrefix", {"wizard", "select"}, {"wizard=select"}, 0},
    // A switch takes nothing: the key after it is read as a key.
    {"SwitchDoesNotSwallowNextKey", {"-fo", "-limit10"}, {"-fo=", "limit=10"}, 0},
    {"SwitchDoesNotSwallowQuotedSource", {"-fo", "a b.ost"}, {"-fo=", "%1=a b.ost"}, 0},
    {"ValueThatLooksLikeAKey", {"-log", "-weird.txt"}, {"log=-weird.txt"}, 0},
    {"KeysCompareWithoutCase", {"-LOG", "x"}, {"LOG=x"}, 0},
    {"ValueKeyAtTheEnd", {"a.ost", "-log"}, {"%1=a.ost", "log="}, 1},
    {"PositionalAfterKey", {"-fo", "a.ost", "b.pst"}, {"-fo=", "%1=a.ost", "%2=b.pst"}, 0},
};

// The names become part of the test names, so they must be unique and may not contain blanks or
// hyphens.
INSTANTIATE_TEST_SUITE_P(CommandLines, CmdParserCases, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CmdParser, UnknownPrefixedTokenIsAnErrorWhereverItStands)
{
    for (const QStringList& args : {QStringList{"-zz"}, QStringList{"a.ost", "-zz"}, QStringList{"-log", "x", "-zz"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TCmdParser parser(kKeys, QStringList{"p"} + args);
        try {
            parser.Execute();
            FAIL() << "no error";
        } catch (const EInvalidParam& e) {
            EXPECT_STREQ(e.what(), "Unknown param zz");
        }
        // Holds for "a.ost -zz" too, where a good argument came first: a failed run leaves no
        // partial entries.
        EXPECT_TRUE(parser.FParams.isEmpty());
    }
}

TEST(CommandText, QuotedArgumentsReadBackUnchanged)
{
    const QStringList args = {"plain",         "with blank", "it's",     "dollar $HOME", "semi;colon",
                              "back`tick`",    "quote\"d",   "",         "tab\there",    "back\\slash",
                              "/home/me/my-x", "–log",       "ümlaut ä", "new\nline"};
    // The list mixes quotes, blanks, shell characters, a line break and an empty argument, which
    // survives only if it is quoted.
    EXPECT_EQ(splitCommandText(joinCommandArguments(args)), args);
    EXPECT_EQ(quoteCommandArgument("/home/me/a.ost"), "/home/me/a.ost");
    EXPECT_EQ(quoteCommandArgument("a b"), "'a b'");
}

TEST(CommandText, SplitsLikeAShell)
{
    struct Case {
        const char* line;
        QStringList args;
    } cases[] = {
        {"-log  \"/tmp/my log.txt\"\t-fo", {"-log", "/tmp/my log.txt", "-fo"}},
        {"a\\ b 'c d' \"e\\\"f\"", {"a b", "c d", "e\"f"}},
        {"\"unterminated text", {"unterminated text"}},
        {"   ", {}},
        {"''", {""}},
    };
    // Runs of blanks and tabs separate once, and an open quote runs to the end of the text. Blanks
    // alone give no argument, while '' gives one that is empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitCommandText(QString::fromUtf8(c.line)), c.args);
    }
}

}  // namespace
