/*
 * Checks the writer's output byte for byte against a stored file and against literal strings, then
 * reads output back to show what a round trip keeps and loses. settingsTree() builds in memory the
 * tree that the stored file describes, golden() loads the file, and the parse and picture helpers
 * turn bytes into a tree and a tree into one comparable line. The root is a container: its
 * children are written, and it appears itself only with wxoWriteSelf.
 */
#include "foundation/tests/xml_test_support.h"
#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"

#include "testing/test_data.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// ADD_FAILURE does not leave the function, so a missing file gives empty bytes and the calling
// test goes on to its own comparisons.
QByteArray golden(const char* name)
{
    QFile file(QString::fromStdString((testing_support::sourceDir() / "foundation/tests/data" / name).string()));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing golden file " << name;
        return {};
    }
    return file.readAll();
}

// The tree that data/settings_form.xml holds, built through the node API.
std::unique_ptr<TxmlNode> settingsTree()
{
    auto root = std::make_unique<TxmlNode>(QStringLiteral("Root"));
    TxmlNode* desktop = root->Add(QStringLiteral("Desktop"));
    desktop->SetValues(QStringLiteral("Rect"), QStringLiteral("[0,0,10,10]"));
    // Quotes, the ampersand and brackets must be escaped in an attribute; the apostrophes must
    // come through as they are.
    desktop->SetValues(QStringLiteral("Name"), QStringLiteral("a \"q\" & <b> 'c'"));
    desktop->SetValues(QStringLiteral("Empty"), QString());  // empty values are left out
    desktop->Add(QStringLiteral("Properties"))->SetValues(QStringLiteral("Maximize"), QStringLiteral("True"));
    TxmlNode* list = root->Add(QStringLiteral("Options"))->Add(QStringLiteral("List"));
    list->Add(QStringLiteral("Item"))->SetValue(QStringLiteral("line 1"));
    list->Add(QStringLiteral("Item"))->SetValue(QStringLiteral("a<b"));
    root->Add(QStringLiteral("open"));  // never closed: the writer closes it
    root->Add();                        // nameless and empty: not written
    TxmlNode* comment = root->Add();
    comment->SetNodeType(TxmlNodeType::xnComment);
    comment->SetValue(QStringLiteral("note"));
    TxmlNode* ownComment = root->Add();  // read back from an older file
    ownComment->SetNodeType(TxmlNodeType::xnComment);
    ownComment->SetValue(QLatin1String(kDefaultComment));
    root->Add(QStringLiteral("Text"))->SetValue(QStringLiteral("value & more"));
    root->Add(QStringLiteral("Unicode"))->SetValues(QStringLiteral("v"), QStringLiteral("Zürich €"));
    return root;
}

}  // namespace

TEST(XmlWriter, WritesTheFileFormByteForByte)
{
    auto root = settingsTree();
    EXPECT_EQ(TxmlWriter::toBytes(*root), golden("settings_form.xml"));
    // Writing also numbers the nodes, so these checks must follow toBytes. The count starts at 0:
    // the header and the default comment come first, and Desktop gets 2.
    EXPECT_EQ(root->GetNodes(0)->LineNumber(), 2);
    EXPECT_EQ(root->GetNodes(0)->GetNodes(0)->LineNumber(), 3);
}

TEST(XmlWriter, ReadingAndWritingTheFileChangesNothing)
{
    const QByteArray bytes = golden("settings_form.xml");
    auto root = foundation::xmltest::parse(bytes);
    EXPECT_EQ(TxmlWriter::toBytes(*root), bytes);
    EXPECT_EQ(root->FindNode(QStringLiteral("Desktop"))->GetValues(QStringLiteral("Name")),
              QStringLiteral("a \"q\" & <b> 'c'"));
    // Written again, still the same: the default comment is not doubled.
    EXPECT_EQ(TxmlWriter::toBytes(*foundation::xmltest::parse(TxmlWriter::toBytes(*root))), bytes);
}

TEST(XmlWriter, OptionsChangeTheForm)
{
    TxmlNode root(QStringLiteral("Root"));
    TxmlNode* parent = root.Add(QStringLiteral("Parent"));
    parent->SetValue(QStringLiteral("head"));
    // The empty attribute shows up only in the case with wxoWriteEmptyAttributes.
    parent->Add(QStringLiteral("Child"))->SetValues(QStringLiteral("e"), QString());
    // Without wxoCloseInvalidTags the Child tag is left open and Parent gets no end tag.
    // wxoWriteSelf adds the root as an outer level and so moves the rest two blanks to the right.
    // The rows share one tree, so a write must leave nothing behind in it that alters the next
    // output.
    const struct {
        TWriteXMLOptions options;
        const char* bytes;
    } cases[] = {
        {kDefaultWriteOptions,
         "<?xml version=\"1.0\"?>\r\n<!-- created by Fennick XML package -->\r\n"
         "  <Parent>head\r\n    <Child />\r\n  </Parent>\r\n"},
        {wxoWriteXMLHeader, "<?xml version=\"1.0\"?>\r\n  <Parent>head\r\n    <Child >\r\n"},
        {wxoWriteEmptyAttributes | wxoCloseInvalidTags, "  <Parent>head\r\n    <Child e=\"\" />\r\n  </Parent>\r\n"},
        {wxoWriteSelf | wxoCloseInvalidTags,
         "  <Root>\r\n    <Parent>head\r\n      <Child />\r\n    </Parent>\r\n  </Root>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(TxmlWriter::toBytes(root, c.options), QByteArray(c.bytes));
    }
    EXPECT_EQ(TxmlWriter::toBytes(root, wxoWriteXMLHeader, QStringLiteral("utf-8")),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n  <Parent>head\r\n    <Child >\r\n"));
}

TEST(XmlWriter, TextOfAnElementWithChildrenIsLostOnReading)
{
    TxmlNode root(QStringLiteral("Root"));
    TxmlNode* parent = root.Add(QStringLiteral("Parent"));
    parent->SetValue(QStringLiteral("head"));
    parent->Add(QStringLiteral("Child"));
    auto back = foundation::xmltest::parse(TxmlWriter::toBytes(root));
    // The text "head" is missing from the picture, and the comment written by default comes back
    // as a node of its own.
    EXPECT_EQ(foundation::xmltest::picture(*back), "Root{#created by Fennick XML package,Parent{Child}}");
}

TEST(XmlWriter, ValuesLoseOuterBlanksButKeepTheirCharacters)
{
    TxmlNode root(QStringLiteral("Root"));
    TxmlNode* key = root.Add(QStringLiteral("Key"));
    const QString inner = QStringLiteral("a\t\"b\" & <c> 'd' ü");
    // The blanks and the line end around the value are there to be lost; the tab inside must
    // survive.
    key->SetValues(QStringLiteral("v"), QStringLiteral("  ") + inner + QStringLiteral("\r\n"));
    auto back = foundation::xmltest::parse(TxmlWriter::toBytes(root));
    EXPECT_EQ(back->FindNode(QStringLiteral("Key"))->GetValues(QStringLiteral("v")), inner);
}

TEST(XmlWriter, SaveToStreamWritesAtThePosition)
{
    QByteArray bytes = "keep";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // Opening for reading and writing leaves the position at 0, so without the seek the XML would
    // overwrite the four bytes of "keep".
    buffer.seek(4);
    TxmlNode root;
    root.Add(QStringLiteral("a"));
    root.SaveToStream(buffer);
    EXPECT_TRUE(bytes.startsWith("keep<?xml"));
    EXPECT_TRUE(bytes.endsWith("  <a />\r\n"));
}
