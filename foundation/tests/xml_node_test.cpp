/*
 * Exercises the node tree of the XML library: building and reordering children, ownership on
 * detach, searches by name, path and attribute, typed attribute values, entity decoding, and
 * copying or merging whole trees. Trees come from parse() or are built by hand, and most
 * structural results are compared as the text that picture() gives, where ^ marks a node that is
 * not Valid(). Each test builds its own trees, so the order of the tests does not matter.
 */
#include "foundation/core/error.h"
#include "foundation/tests/xml_test_support.h"
#include "foundation/xml/xml_node_list.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace foundation;
using foundation::xmltest::parse;
using foundation::xmltest::picture;

TEST(XmlNodeStructure, AddInsertMoveDeleteAndIndex)
{
    TxmlNode root;
    EXPECT_FALSE(root.Add(QStringLiteral("a"))->Valid()) << "named children start open";
    EXPECT_TRUE(root.Add()->Valid()) << "nameless children start closed";
    root.GetNodes(1)->SetName(QStringLiteral("b"));
    root.Add(QStringLiteral("A"));
    TxmlNode* first = root.Insert(0);
    first->SetName(QStringLiteral("x"));
    // Inserting x at 0 moved the others up by one, so b is now at 2 and A at 3. The two children
    // added by name still carry ^.
    EXPECT_EQ(picture(root), "{x,a^,b,A^}");
    // Of the three nodes before A, x, a and b, one has the same name when case is ignored, hence
    // 1; counting them all gives 3.
    EXPECT_EQ(root.GetNodes(3)->Index(true), 1) << "earlier siblings of the same name";
    EXPECT_EQ(root.GetNodes(3)->Index(false), 3);
    EXPECT_EQ(root.Index(false), -1);
    EXPECT_EQ(root.GetNodes(1)->GetNextSibling()->Name(), QStringLiteral("b"));
    EXPECT_EQ(root.GetNodes(0)->GetPrevSibling(), nullptr);
    // The target is the position after the move: x leaves 0 and ends up at 3, the last place,
    // while the others close up.
    root.Move(0, 3);
    EXPECT_EQ(picture(root), "{a^,b,A^,x}");
    root.Delete(QStringLiteral("A"));  // the first of that name, case ignored
    EXPECT_EQ(picture(root), "{b,A^,x}");
    // An existing child is found whatever the case of its name and comes back unchanged; an
    // unknown name gives an open node instead of null.
    EXPECT_EQ(root.OpenNode(QStringLiteral("B")), root.GetNodes(0));
    EXPECT_FALSE(root.OpenNode(QStringLiteral("new"))->Valid());
    // An index past the end is a normal miss and gives null, but a negative one throws. Delete,
    // Move and Insert have no such tolerance for a position that is too large.
    EXPECT_EQ(root.GetNodes(9), nullptr);
    EXPECT_THROW(root.GetNodes(-1), Error);
    EXPECT_THROW(root.Delete(9), Error);
    EXPECT_THROW(root.Move(0, 9), Error);
    EXPECT_THROW(root.Insert(99), Error);
}

TEST(XmlNodeStructure, MovingANodeKeepsItsSubtreeAndRefusesCycles)
{
    auto root = parse("<a><b><c/></b></a><d/>");
    TxmlNode* a = root->FindNode(QStringLiteral("a"));
    TxmlNode* b = a->FindNode(QStringLiteral("b"));
    TxmlNode* c = b->FindNode(QStringLiteral("c"));
    TxmlNode* d = root->FindNode(QStringLiteral("d"));
    b->SetParent(d);
    EXPECT_EQ(picture(*root), "Root{a,d{b{c}}}");
    EXPECT_EQ(b->Path(), QStringLiteral("Root\\d\\b"));
    // After the move c hangs below b, which hangs below d, so putting d under c would cut a ring
    // loose from the root. A node as its own parent is the shortest such ring.
    EXPECT_THROW(d->SetParent(c), Error);
    EXPECT_THROW(d->SetParent(d), Error);
    EXPECT_THROW(root->SetParent(a), Error) << "a root is owned outside the tree";
    // The refused calls must leave the tree exactly as it was, so the picture is the same as
    // before them.
    EXPECT_EQ(picture(*root), "Root{a,d{b{c}}}");
}

TEST(XmlNodeStructure, FreedNodesAreSeenAsGoneThroughReferences)
{
    auto root = parse("<a><b/></a>");
    TxmlNodeRef a = root->FindNode(QStringLiteral("a"))->Ref();
    TxmlNodeRef b = a.get()->FindNode(QStringLiteral("b"))->Ref();
    IxmlNodeList list = root->List(QStringLiteral("b"), true);
    ASSERT_EQ(list->Count(), 1);
    // Detach passes ownership to the caller. The references to a and b stay true until
    // detached.reset() frees the subtree, b going with its parent.
    std::unique_ptr<TxmlNode> detached = a.get()->Detach();
    EXPECT_TRUE(b) << "a detached subtree lives as long as its new owner";
    EXPECT_EQ(detached->Parent(), nullptr);
    detached.reset();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    // The list keeps its count after the node is freed: position 0 still exists and reads as null,
    // whereas position 1 never existed and throws.
    EXPECT_EQ(list->GetNode(0), nullptr);
    EXPECT_THROW(list->GetNode(1), Error);
}

TEST(XmlNodeFind, ByNamePathAndIndex)
{
    auto root = parse("<k><Item n=\"1\"/><x><deep/></x><item n=\"2\"/></k>");
    TxmlNode* k = root->FindNode(QStringLiteral("K"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->FindNode(QString()), k);
    EXPECT_EQ(k->FindNode(QStringLiteral("deep")), nullptr);
    EXPECT_EQ(k->FindNode(QStringLiteral("deep"), TFindNodeOptions::fnRecursive)->Path(),
              QStringLiteral("Root\\k\\x\\deep"));
    // The index goes in and out: the search resumes after it and leaves the position of the hit in
    // it. Starting at -1 it finds 0, then passes x at 1 and finds 2; without the update the loop
    // would never end.
    int index = -1;
    QStringList seen;
    while (TxmlNode* item = k->FindNode(QStringLiteral("item"), index))
        seen << item->GetValues(QStringLiteral("n")) + QLatin1Char('@') + QString::number(index);
    EXPECT_EQ(seen, QStringList({QStringLiteral("1@0"), QStringLiteral("2@2")}));
    // An empty path names nothing, so it gives null even when creation is allowed.
    EXPECT_EQ(root->GetNode(QString(), true), nullptr);
    EXPECT_EQ(root->GetNode(QStringLiteral("\\k\\\\x\\"))->Name(), QStringLiteral("x")) << "empty parts skipped";
    EXPECT_EQ(root->GetNode(QStringLiteral("k\\none")), nullptr);
    TxmlNode empty;
    TxmlNode* made = empty.GetNode(QStringLiteral("A\\B"), true);
    EXPECT_EQ(picture(empty), "{A{B}}") << "created parts are closed";
    EXPECT_EQ(made->Name(), QStringLiteral("B"));
    EXPECT_EQ(root->GetNodeAttr(QStringLiteral("k\\item"), QStringLiteral("n"), QStringLiteral("2"))->Index(false), 2);
    // With an empty path the attribute alone decides among the children of k. The hit is at 2
    // because x takes position 1.
    EXPECT_EQ(k->GetNodeAttr(QString(), QStringLiteral("n"), QStringLiteral("2"))->Index(false), 2);
    EXPECT_EQ(k->List(QStringLiteral("ITEM"))->Count(), 2);
    EXPECT_EQ(root->List(QStringLiteral("deep"))->Count(), 0);
    EXPECT_EQ(root->List(QStringLiteral("deep"), true)->Count(), 1);
}

TEST(XmlNodeFind, ByAttributeIgnoresAmpersandsAndAsciiCase)
{
    auto root = parse(
        "<menu><item caption=\"&amp;Open\" id=\"1\"/><sub><item caption=\"Save &amp;&amp; Close\" "
        "id=\"2\"/></sub></menu>");
    TxmlNode* menu = root->FindNode(QStringLiteral("menu"));
    // The parsed caption is &Open; it equals open once the ampersand and the case are disregarded.
    EXPECT_EQ(menu->FindNodeByAttr(QStringLiteral("ITEM"), QStringLiteral("caption"), QStringLiteral("open"))
                  ->GetValues(QStringLiteral("id")),
              QStringLiteral("1"));
    EXPECT_EQ(menu->FindNodeByAttr(QString(), QStringLiteral("caption"), QStringLiteral("open"))
                  ->GetValues(QStringLiteral("id")),
              QStringLiteral("1"));
    EXPECT_EQ(menu->FindNodeByAttr2(QStringLiteral("item"), QStringLiteral("caption"), QStringLiteral("open"))
                  ->GetValues(QStringLiteral("id")),
              QStringLiteral("1"));
    EXPECT_EQ(menu->FindNodeByAttr(QStringLiteral("item"), QStringLiteral("caption"), QStringLiteral("save & close")),
              nullptr);
    // The wanted item lies under sub, one level below menu, and its caption decodes to Save &&
    // Close.
    EXPECT_EQ(menu->FindNodeByAttrRecursive(QStringLiteral("item"), QStringLiteral("caption"),
                                            QStringLiteral("save && close"))
                  ->GetValues(QStringLiteral("id")),
              QStringLiteral("2"));
    // The filter holds one name=value pair on each line, and the caption is compared as loosely as
    // above. The item with id 2 is no direct child of menu, so filtering for it gives null, while
    // an empty filter accepts the first item.
    EXPECT_EQ(
        menu->FindNode(QStringLiteral("item"), QStringLiteral("id=1\ncaption=open"))->GetValues(QStringLiteral("id")),
        QStringLiteral("1"));
    EXPECT_EQ(menu->FindNode(QStringLiteral("item"), QStringLiteral("id=2")), nullptr);
    EXPECT_EQ(menu->FindNode(QStringLiteral("item"), QString()), menu->GetNodes(0));
}

TEST(XmlNodeValues, TypedValues)
{
    TxmlNode node;
    node.SetValueInt(QStringLiteral("i"), -12);
    node.SetValueBool(QStringLiteral("b"), true);
    EXPECT_EQ(node.AttrText(), QStringLiteral("i=\"-12\" b=\"1\""));
    EXPECT_EQ(node.GetValueInt(QStringLiteral("i")), -12);
    EXPECT_EQ(node.GetValueInt(QStringLiteral("missing")), 0);
    EXPECT_TRUE(node.ValueExists(QStringLiteral("I")));
    EXPECT_FALSE(node.ValueExists(QStringLiteral("missing")));
    const struct {
        const char* text;
        bool value;
    } bools[] = {{"1", true}, {"2", true}, {"True", true}, {"true", true}, {"0", false}, {"yes", false}, {"", false}};
    for (const auto& c : bools) {
        SCOPED_TRACE(c.text);
        node.SetValues(QStringLiteral("b"), QString::fromUtf8(c.text));
        EXPECT_EQ(node.GetValueBool(QStringLiteral("b")), c.value);
    }
    node.SetValues(QStringLiteral("h"), QStringLiteral("$1F"));
    // A leading $ marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(node.GetValueInt(QStringLiteral("h")), 31);
    node.SetValues(QStringLiteral("q"), QStringLiteral("\"<&>\""));
    // Sections count from 0 and are split at blanks, so 3 skips i, b and h and leaves q. This
    // works because none of those values contains a blank.
    EXPECT_EQ(node.AttrText().section(QLatin1Char(' '), 3), QStringLiteral("q=\"&quot;&lt;&amp;&gt;&quot;\""));
}

TEST(XmlNodeValues, EnumerationsAndSets)
{
    TxmlNode node;
    const QString names = QStringLiteral("a,b;c");
    // Bit n stands for the name at position n, and the names may be separated by commas or
    // semicolons. 0b101 sets bits 0 and 2, which gives a and c.
    node.SetEnumValue(QStringLiteral("s"), names, 0b101);
    EXPECT_EQ(node.GetValues(QStringLiteral("s")), QStringLiteral("[a,c]"));
    // Reading is more lenient than writing: other brackets or none, blanks or semicolons as
    // separators, any case, and unknown names such as zz are passed over.
    for (const char* text : {"[a,c]", "(a c)", "{a;C}", "a, c, zz"}) {
        SCOPED_TRACE(text);
        node.SetValues(QStringLiteral("s"), QString::fromUtf8(text));
        EXPECT_EQ(node.GetEnumValue(QStringLiteral("s"), names, 0), 0b101u);
    }
    // An empty set is written as [] and so differs from a missing attribute, for which the
    // default, here 7, is returned.
    node.SetEnumValue(QStringLiteral("s"), names, 0);
    EXPECT_EQ(node.GetValues(QStringLiteral("s")), QStringLiteral("[]"));
    EXPECT_EQ(node.GetEnumValue(QStringLiteral("missing"), names, 7), 7u);

    node.SetOrdValue(QStringLiteral("o"), names, 1);
    EXPECT_EQ(node.GetValues(QStringLiteral("o")), QStringLiteral("b"));
    // The stored name b is looked up in whichever list the caller passes, ignoring case, so it is
    // at 1 in A,B. A list without it gives the default 9.
    EXPECT_EQ(node.GetOrdValue(QStringLiteral("o"), QStringLiteral("A,B"), 9), 1u);
    EXPECT_EQ(node.GetOrdValue(QStringLiteral("o"), QStringLiteral("x,y"), 9), 9u);
    // The last name, c, is at position 2, so 3 has no name and the value becomes empty.
    node.SetOrdValue(QStringLiteral("o"), names, 3);
    EXPECT_EQ(node.GetValues(QStringLiteral("o")), QString());
}

TEST(XmlNodeValues, RawTextIsDecodedOnceOnFirstUse)
{
    auto root = parse("<a v=\"x &amp;amp; y\">&amp;lt;</a>");
    TxmlNode* a = root->FindNode(QStringLiteral("a"));
    // Decoding waits until a value is read. The text &amp;lt; must become &lt; and stay so; a
    // second pass would turn it into a plain < sign.
    EXPECT_FALSE(a->Prepared());
    EXPECT_EQ(a->Value(), QStringLiteral("&lt;"));
    EXPECT_EQ(a->GetValues(QStringLiteral("v")), QStringLiteral("x &amp; y"));
    EXPECT_EQ(a->Value(), QStringLiteral("&lt;")) << "decoded once only";
    auto copy = a->Clone();
    // The copy takes over the decoded text together with its prepared state; without that state
    // its first read would decode again.
    EXPECT_TRUE(copy->Prepared());
    EXPECT_EQ(copy->Value(), QStringLiteral("&lt;"));
}

TEST(XmlNodeCopy, AssignCopyNodeAndMerge)
{
    auto source = parse("<k Name=\"one\" v=\"1\"><c/><!--note--></k><k Name=\"two\"/>");
    auto target = parse("<k Name=\"one\" v=\"old\" w=\"keep\"><d/></k><e/>");
    // The k named one is matched by its Name and takes over the source's attributes, losing w. c
    // has no counterpart and is added after d, then the comment takes the place of d. e stays, and
    // the k named two is appended.
    target->CopyNode(*source, false);
    // The nameless comment matches the first child without a Name value.
    EXPECT_EQ(picture(*target), "Root{k[Name=one;v=1]{#note,c^},e,k[Name=two]^}");

    TxmlNode assigned(QStringLiteral("x"));
    assigned.Add(QStringLiteral("gone"));
    // Assign takes over name, attributes and children, so the earlier child gone disappears.
    assigned.Assign(*source->GetNodes(0));
    EXPECT_EQ(picture(assigned), "k[Name=one;v=1]{c,#note}");
    // Assigning a node's own child must not read freed memory.
    assigned.Assign(*assigned.GetNodes(0));
    EXPECT_EQ(picture(assigned), "c[Name=one;v=1]") << "a source without attributes leaves them";

    auto into = parse("<k id=\"1\"><a/></k>");
    auto from = parse("<k id=\"1\"><b/></k><k id=\"2\"/>");
    // The k nodes with id 1 are matched, so b moves across and an emptied k stays behind in from.
    // The k with id 2 has no match and moves over whole.
    into->Merge(*from, QStringLiteral("id"));
    EXPECT_EQ(picture(*into), "Root{k[id=1]{a,b},k[id=2]}");
    EXPECT_EQ(picture(*from), "Root{k[id=1]}") << "merged children are moved, not copied";
}
