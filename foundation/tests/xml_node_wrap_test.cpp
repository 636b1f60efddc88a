/*
 * Checks the view interface laid over XML nodes, above all where it differs from using the node
 * directly: stricter booleans, attribute lists held by each view, node lists with a live
 * enumerator, and creation during a search. The last test follows ownership through detaching,
 * attaching again and removing, with several views on one node. Views are compared through
 * nativeNode, which gives the node behind each of them.
 */
#include "foundation/core/error.h"
#include "foundation/tests/xml_test_support.h"
#include "foundation/xml/xml_node_wrap.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace foundation;
using foundation::xmltest::parse;
using foundation::xmltest::picture;

TEST(XmlNodeView, BooleansFollowTheNarrowerViewRule)
{
    TxmlNode node;
    IXMLNodePtr view = wrapNode(&node);
    // The view writes True where the node itself writes 1. On reading, the cases differ at 2,
    // which the node takes as true and the view as false.
    view->SetValueBool(QStringLiteral("b"), true);
    EXPECT_EQ(node.GetValues(QStringLiteral("b")), QStringLiteral("True"));
    const struct {
        const char* text;
        bool view, node;
    } cases[] = {
        {"1", true, true}, {"TRUE", true, true}, {"2", false, true}, {"yes", false, false}, {"", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        node.SetValues(QStringLiteral("b"), QString::fromUtf8(c.text));
        EXPECT_EQ(view->GetValueBool(QStringLiteral("b")), c.view);
        EXPECT_EQ(node.GetValueBool(QStringLiteral("b")), c.node);
    }
}

TEST(XmlNodeView, AttributeListsBelongToTheirView)
{
    TxmlNode node;
    IXMLNodePtr first = wrapNode(&node);
    IXMLNodePtr second = wrapNode(&node);
    // One view hands out the same list object each time and another view has its own, yet both
    // lists work on the attributes of the one node, so a change through either shows in the other.
    EXPECT_EQ(first->GetAttr(), first->GetAttr());
    EXPECT_NE(first->GetAttr(), second->GetAttr());
    IAttributeListPtr attr = first->GetAttr();
    EXPECT_TRUE(attr->IsEmpty());
    // Text is read as one attribute per line, split at the first equals sign: b gets x=y, and c,
    // having none, gets an empty value. GetText writes a different form, with quotes and blanks.
    attr->SetText(QStringLiteral("a=1\r\nb=x=y\nc"));
    second->GetAttr()->SetValue(QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(attr->Count(), 3);
    EXPECT_EQ(attr->GetItem(1), QStringLiteral("b=x=y"));
    EXPECT_EQ(attr->GetName(2), QStringLiteral("c"));
    EXPECT_EQ(attr->GetText(), QStringLiteral("a=\"2\" b=\"x=y\" c=\"\""));
    EXPECT_THROW(attr->GetItem(3), Error);
    attr->Clear();
    EXPECT_EQ(second->GetAttr()->Count(), 0);
}

TEST(XmlNodeView, NodeListSnapshotAndLiveEnumerator)
{
    auto root = parse("<k><i n=\"1\"/><x/><I n=\"2\"/></k>");
    IXMLNodePtr k = wrapNode(root->FindNode(QStringLiteral("k")));
    INodeListPtr list = k->List(QStringLiteral("i"));
    EXPECT_FALSE(list->IsEmpty());
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetNode(1)->GetValues(QStringLiteral("n")), QStringLiteral("2"));
    k->Add(QStringLiteral("i"))->SetValues(QStringLiteral("n"), QStringLiteral("3"));
    EXPECT_EQ(list->Count(), 2) << "the snapshot is kept";
    // The enumerator searches afresh instead of walking the snapshot, so it meets the third i
    // although the list still counts two. Before the first MoveNext it has no current node.
    auto enumerator = list->GetEnumerator();
    EXPECT_EQ(enumerator->GetGenericCurrent(), nullptr);
    QStringList seen;
    while (enumerator->MoveNext())
        seen << enumerator->GetGenericCurrent()->GetValues(QStringLiteral("n"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    enumerator->Reset();
    EXPECT_TRUE(enumerator->MoveNext());
    EXPECT_EQ(enumerator->GetGenericCurrent()->GetValues(QStringLiteral("n")), QStringLiteral("1"));
    try {
        enumerator->GetCurrent();
        FAIL() << "the plain GetCurrent must fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wrong method call"));
    }
    EXPECT_TRUE(k->List(QStringLiteral("none"))->IsEmpty());
    EXPECT_FALSE(k->List(QString())->IsEmpty()) << "an empty name is the node itself";
}

TEST(XmlNodeView, FindNodeByAttrCreatesOnlySimpleNames)
{
    TxmlNode root;
    IXMLNodePtr view = wrapNode(&root);
    EXPECT_EQ(view->FindNodeByAttr(QStringLiteral("Form"), QStringLiteral("Name"), QStringLiteral("Main"), false),
              nullptr);
    IXMLNodePtr made = view->FindNodeByAttr(QStringLiteral("Form"), QStringLiteral("Name"), QStringLiteral("Main"),
                                            true);
    EXPECT_EQ(picture(root), "{Form[Name=Main]^}");
    // Creation is allowed here too, but the search comes first and ignores case in both name and
    // value, so the existing Form is returned and no second one appears.
    EXPECT_EQ(
        nativeNode(view->FindNodeByAttr(QStringLiteral("form"), QStringLiteral("name"), QStringLiteral("MAIN"), true)),
        nativeNode(made));
    try {
        // With creation off a miss gives null; with it on, a name containing a backslash has to
        // throw, as no single node could be made for it.
        view->FindNodeByAttr(QStringLiteral("A\\Form"), QStringLiteral("Name"), QStringLiteral("x"), true);
        FAIL() << "a path cannot be created";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("not implemented"));
    }
}

TEST(XmlNodeView, DetachReattachSwapAndRemoveWithoutDanglingViews)
{
    auto root = parse("<a/><b/><c/>");
    IXMLNodePtr top = wrapNode(root.get());
    IXMLNodePtr a = top->GetNode(0);
    IXMLNodePtr c = top->GetNode(2);
    a->Swap(c);
    EXPECT_EQ(picture(*root), "Root{c,b,a}");
    EXPECT_THROW(a->Swap(top), Error) << "not siblings";

    IXMLNodePtr b = top->GetNode(1);
    IXMLNodePtr otherViewOfB = top->GetNode(1);
    // Setting no parent takes b out of the tree and leaves this view owning it. Attaching it to a
    // gives the ownership back to the tree.
    b->SetParent(nullptr);
    EXPECT_EQ(picture(*root), "Root{c,a}");
    EXPECT_EQ(otherViewOfB->GetName(), QStringLiteral("b")) << "the detaching view keeps it alive";
    EXPECT_EQ(b->GetParent(), nullptr);
    b->SetParent(a);
    EXPECT_EQ(picture(*root), "Root{c,a{b}}");
    EXPECT_EQ(nativeNode(b->GetParent()), nativeNode(a));

    b->SetParent(nullptr);
    // Remove frees the detached node. Each view of it, the calling one included, must then throw
    // instead of reaching freed memory.
    b->Remove();
    EXPECT_THROW(otherViewOfB->GetName(), Error);
    EXPECT_THROW(b->Count(), Error);
    // a is still attached, so Remove also has to take it out of its parent, which leaves c alone
    // under the root.
    a->Remove();
    EXPECT_THROW(a->GetName(), Error);
    EXPECT_THROW(top->Remove(), Error) << "a root is freed by its owner";
    EXPECT_EQ(picture(*root), "Root{c}");
}
