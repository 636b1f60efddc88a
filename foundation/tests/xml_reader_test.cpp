/*
 * Pins down how the parser turns bytes into a tree, including malformed input, which it reads as
 * far as it can instead of refusing. A table of inputs is run through parse() and picture(), so
 * one line holds each rule and its outcome. The other tests cover the damage flag, very deep
 * nesting, streams, missing files and the declared encoding.
 */
#include "foundation/tests/xml_test_support.h"
#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"
#include "testing/case_names.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace foundation;
using foundation::xmltest::parse;
using foundation::xmltest::picture;

namespace {

struct ReadCase {
    const char* what;
    const char* input;
    const char* tree;  // picture of the root
};

// In the pictures ^ marks an element that was never closed, quotes hold its text and # starts a
// comment. For the stray end tag, </b> matches no open element, so a and c stay open and the root
// becomes current; x and d therefore land in the root.
const ReadCase kReadCases[] = {
    {"empty input", "", "Root"},
    {"own header only", "<?xml version=\"1.0\"?>\r\n<!-- created by Fennick XML package -->\r\n",
     "Root{#created by Fennick XML package}"},
    {"self-closing element hands text to its parent", "<r><a/>t<b/></r>", "Root{r't'{a,b}}"},
    {"last text run wins", "<a>x<b/>y</a>", "Root{a'y'{b}}"},
    {"blank run is skipped", "<a> </a>", "Root{a}"},
    {"line break run reads empty", "<a>\r\n</a>", "Root{a}"},
    {"stray end tag makes the root current", "<a><c></b>x<d/>", "Root'x'{a^{c^},d}"},
    {"end tag closes an ancestor", "<a><b><c></a><d/>", "Root{a{b^{c^}},d}"},
    {"end tag ignores letter case", "<Key></KEY>", "Root{Key}"},
    {"unquoted values and a bare word", "<a x=1 y=\"2\" z>", "Root{a[x=1;y=2]^}"},
    {"blanks around the equals sign", "<a x = \"1\" />", "Root{a[x=1]}"},
    {"unquoted value before />", "<a x=1/>", "Root{a[x=1]}"},
    {"slash inside an unquoted value", "<a p=c/d/>", "Root{a[p=c/d]}"},
    {"single quotes are kept", "<a v='q'>", "Root{a[v='q']^}"},
    {"line break in quotes becomes a blank", "<a v=\"1\n2\"/>", "Root{a[v=1 2]}"},
    {"second equals sign is part of the value", "<a v=x=y/>", "Root{a[v=x=y]}"},
    {"equals without value is dropped", "<a v= />", "Root{a}"},
    {"duplicate attributes are kept in order", "<a v=\"1\" v=\"2\"/>", "Root{a[v=1;v=2]}"},
    {"empty comment ends the reading", "<a/><!----><b/>", "Root{a,#}"},
    {"nameless end tag ends the reading", "<a/></><b/>", "Root{a}"},
    {"a < as the last byte ends the reading", "<a/><", "Root{a,^}"},
    {"doctype is skipped", "<!DOCTYPE x SYSTEM \"y\"><a/>", "Root{a}"},
    {"CDATA content is lost", "<a><![CDATA[hi]]></a>", "Root{a}"},
    {"comment keeps dashes and brackets", "<!-- a-b <c> d -->", "Root{#a-b <c> d}"},
    {"declaration values do not reach the next element", "<?xml version=\"1.0\"?><a/>", "Root{a}"},
    {"text with entities is decoded and trimmed", "<a>  x &lt; y &amp;&nbsp;</a>", "Root{a'x < y &'}"},
    {"attribute value is trimmed, then decoded", "<a v=\" x&nbsp;\"/>", "Root{a[v=x ]}"},
    {"multi-byte text", "<a v=\"Zürich €\">日本</a>", "Root{a[v=Zürich €]'日本'}"},
};

class XmlReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(XmlReader, BuildsTheTree)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(picture(*parse(c.input)), c.tree) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, XmlReader, ::testing::ValuesIn(kReadCases),
                         testing_support::namedBy([](const ReadCase& c) { return c.what; }));

}  // namespace

TEST(XmlReaderDamage, TellsAWholeFileFromOneCutShort)
{
    const QByteArray whole = "<?xml version=\"1.0\"?>\r\n<!-- x -->\r\n<a>\r\n  <b v=\"1\" />\r\n</a>\r\n";
    TxmlParser parser;
    parser.LoadFromBytes(whole);
    EXPECT_FALSE(parser.Damaged());
    // The header and comment with their line breaks take 35 bytes, so a cut at 36 keeps just the <
    // of the first tag. The last cut ends right before </a>. Each of these lengths leaves
    // something unclosed.
    for (qsizetype cut = 36; cut < whole.size() - 5; ++cut) {
        SCOPED_TRACE(cut);
        parser.LoadFromBytes(whole.left(cut));
        EXPECT_TRUE(parser.Damaged());
    }
    // The empty comment stops the reading, so b is not reached. No element is open at that point,
    // which shows that unread input alone sets the flag.
    parser.LoadFromBytes("<a/><!----><b/>");
    EXPECT_TRUE(parser.Damaged()) << "stopped before the end";
}

TEST(XmlReaderDamage, DeepNestingNeitherCrashesNorRecursesWithoutLimit)
{
    QByteArray deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    auto root = parse(deep);
    int depth = 0;
    // Following the last child in a loop measures the depth without recursion in the test itself.
    // With 20000 nested tags the tree may be at most 1000 deep, which keeps writing and cloning
    // within the stack.
    for (const TxmlNode* node = root.get(); node->Count() > 0; node = node->GetNodes(node->Count() - 1))
        ++depth;
    EXPECT_LE(depth, 1000);
    EXPECT_FALSE(TxmlWriter::toBytes(*root).isEmpty());
    EXPECT_NE(root->Clone(), nullptr);
}

TEST(XmlReaderStream, ReadsFromTheCurrentPosition)
{
    QByteArray bytes = "garbage<a v=\"1\"/>";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The word garbage fills bytes 0 to 6, so reading from 7 starts at the tag. Reading from the
    // beginning would add stray text to the root.
    buffer.seek(7);
    auto root = LoadXMLStream(buffer);
    EXPECT_EQ(picture(*root), "Root{a[v=1]}");
    EXPECT_EQ(root->Name(), QStringLiteral("Root"));
}

TEST(XmlReaderFile, MissingFileGivesAnEmptyRootAndKeepsTheNode)
{
    auto root = LoadXMLFile(QStringLiteral("/nonexistent/none.xml"));
    EXPECT_EQ(picture(*root), "Root");

    TxmlNode node(QStringLiteral("Keep"));
    node.SetValues(QStringLiteral("v"), QStringLiteral("1"));
    node.Add(QStringLiteral("child"));
    // A failed load still drops the old children, while the node's own name and attributes
    // survive.
    node.LoadFromFile(QStringLiteral("/nonexistent/none.xml"));
    EXPECT_EQ(picture(node), "Keep[v=1]");
}

TEST(XmlReaderFile, EncodingOfTheDeclarationIsKept)
{
    TxmlParser parser;
    parser.LoadFromBytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>");
    EXPECT_EQ(parser.Encoding(), QStringLiteral("windows-1252"));
}
