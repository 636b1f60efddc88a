/*
 * Checks two file name filters: TFileFilter, which takes a list of extensions, and
 * TRegExFileFilter, which takes include and exclude masks with * and ?. Tables hold the cases; a
 * parameterised test builds a filter from a row, asks IsValidFile about one name and compares the
 * answer. namedBy makes the test names from the row's own strings, so a failing row can be told by
 * its name. The last test decodes masks and names from raw bytes first.
 */
#include "foundation/enumeration/file_filter.h"
#include "foundation/enumeration/regex_file_filter.h"
#include "platform/system/file_name_bytes.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

struct ExtCase {
    const char* ext;
    const char* file;
    bool accepted;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of ExtCase;
// without it a row would be printed as raw bytes, pointers included.
void PrintTo(const ExtCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.ext) << " on " << ::testing::PrintToString(c.file);
}

class FileFilterCase : public ::testing::TestWithParam<ExtCase> {};

TEST_P(FileFilterCase, AcceptsByExtension)
{
    const ExtCase& c = GetParam();
    // An empty list and "*" accept names with or without an extension. In ";pst;;.OST" empty
    // entries and a leading dot do no harm and case is ignored, so /x/b.ost passes; of b.pst.bak
    // the last extension counts.
    EXPECT_EQ(TFileFilter(QString::fromUtf8(c.ext)).IsValidFile(QString::fromUtf8(c.file)), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Lists, FileFilterCase,
                         ::testing::Values(ExtCase{"", "a.x", true}, ExtCase{"*", "noext", true},
                                           ExtCase{"pst", "a.PST", true}, ExtCase{"pst", "a.ost", false},
                                           ExtCase{"pst", "noext", false}, ExtCase{";pst;;.OST", "/x/b.ost", true},
                                           ExtCase{"pst;ost", "b.pst.bak", false},
                                           // the dot of a folder name is no extension
                                           ExtCase{"pst", "/mail.pst/file", false}),
                         testing_support::namedBy([](const ExtCase& c) { return std::string(c.ext) + " " + c.file; }));

TEST(FileFilter, CustomFilterHasTheLastWord)
{
    TFileFilter filter(QStringLiteral("pst"));
    QString seen;
    filter.setOnCustomFilter([&](const QString& name, bool& accept) {
        // accept comes in holding the extension list's verdict: for a.ost that is false, recorded
        // as "-", and the handler turns it round. a.pst goes the opposite way.
        seen = name + (accept ? "+" : "-");
        accept = name.endsWith(QLatin1String(".ost"));
    });
    EXPECT_TRUE(filter.IsValidFile(QStringLiteral("a.ost")));
    EXPECT_EQ(seen, QStringLiteral("a.ost-"));
    EXPECT_FALSE(filter.IsValidFile(QStringLiteral("a.pst")));
}

struct MaskCase {
    const char* include;
    const char* exclude;
    const char* name;
    bool accepted;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.include) << " on " << ::testing::PrintToString(c.name);
}

class RegExFileFilterCase : public ::testing::TestWithParam<MaskCase> {};

TEST_P(RegExFileFilterCase, MatchesWholeName)
{
    const MaskCase& c = GetParam();
    // A mask must cover the whole name, line breaks included: x.* takes "a\nb" after the dot, but
    // *.pst refuses a name ending in "\n". *.* also takes names without a dot, and a bare word
    // such as data stands for an extension, so x.data passes and data does not. An empty include
    // mask accepts even what the exclude mask covers.
    const TRegExFileFilter filter(QString::fromUtf8(c.include), QString::fromUtf8(c.exclude));
    EXPECT_EQ(filter.IsValidFile(QString::fromUtf8(c.name)), c.accepted)
        << c.include << " / " << c.exclude << " on " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, RegExFileFilterCase,
    ::testing::Values(MaskCase{"*.pst", "~*", "x.pst", true}, MaskCase{"*.pst", "~*", "~x.pst", false},
                      MaskCase{"*.pst", "~*", "x.ost", false}, MaskCase{"*.*", "", "anything", true},
                      MaskCase{"", "*", "x.pst", true}, MaskCase{"*.pst;*.ost", "", "Y.OST", true},
                      MaskCase{"*.pst,*.ost", "", "y.ost", true}, MaskCase{"a?c.txt", "", "abc.txt", true},
                      MaskCase{"a?c.txt", "", "abbc.txt", false}, MaskCase{"data", "", "x.data", true},
                      MaskCase{"data", "", "data", false}, MaskCase{"x.*", "", "x.a\nb", true},
                      MaskCase{"*.pst", "", "x.pst\n", false}, MaskCase{"*.pst; *.ost", "", "b.ost", true},
                      // Characters of regular expressions stand for themselves.
                      MaskCase{"a+b.txt", "", "a+b.txt", true}, MaskCase{"a+b.txt", "", "aab.txt", false},
                      MaskCase{"(x).txt", "", "(x).txt", true}, MaskCase{"x[1].txt", "", "x1.txt", false},
                      MaskCase{"x[1].txt", "", "x[1].txt", true}, MaskCase{"^a$|b.txt", "", "^a$|b.txt", true},
                      MaskCase{"^a$|b.txt", "", "b.txt", false}, MaskCase{"{2}.txt", "", "{2}.txt", true},
                      MaskCase{"a\\b.txt", "", "a\\b.txt", true}),
    testing_support::namedBy([](const MaskCase& c) {
        return std::string(c.include) + " " + c.exclude + " " + c.name;
    }));

TEST(RegExFileFilter, EveryMaskCompiles)
{
    // Masks such as "(" or "+" are errors if copied into a regular expression unescaped; here they
    // must still yield a valid one.
    for (const char* mask : {"(", "[", "a{", "\\", "*(*", "+", "x)"}) {
        SCOPED_TRACE(mask);
        const auto expression = TRegExFileFilter::maskExpression(QString::fromUtf8(mask));
        // Has to end the test on an empty optional, as the next line dereferences it.
        ASSERT_TRUE(expression.has_value());
        EXPECT_TRUE(expression->isValid()) << expression->errorString().toStdString();
    }
}

// A name that is not UTF-8 is matched like any other: its odd byte is one
// character, and a mask holding the same byte matches it; a character above
// U+FFFF in a mask stays one character too.
TEST(RegExFileFilter, MatchesNamesThatAreNotUTF8)
{
    const struct {
        const char* include;
        const char* exclude;
        const char* name;
        bool accepted;
    } cases[] = {
        {"*.ost", "~*", "mail\xfe.ost", true},       {"*.ost", "*\xfe*", "mail\xfe.ost", false},
        {"mail?.ost", "", "mail\xfe.ost", true},     {"mail\xfe.ost", "", "mail\xfe.ost", true},
        {"mail\xfe.ost", "", "mail\xff.ost", false}, {"mail\xfe.ost", "", "mail\xef\xbf\xbd.ost", false},
        {"*.pst", "", "mail\xfe.ost", false},        {"\xf0\x9f\x93\xa7*.pst", "", "\xf0\x9f\x93\xa7 box.pst", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.include) + " / " + c.exclude + " on " + c.name);
        // Masks go through the same decoding as the name. QString::fromUtf8 would turn \xfe and
        // \xff alike into U+FFFD, and a mask for one byte would then match the other.
        const TRegExFileFilter filter(sys::DecodeFileName(c.include), sys::DecodeFileName(c.exclude));
        EXPECT_EQ(filter.IsValidFile(sys::DecodeFileName(c.name)), c.accepted);
    }
}

}  // namespace
