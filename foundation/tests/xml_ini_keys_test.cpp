/*
 * Tests key navigation, typed values, lists, bookmarks and moves on XML settings stores held in
 * memory. A test creates a store, opens a key by a backslash path, and reads or writes values on
 * that current key, which later calls depend on. Results come back through output parameters next
 * to a status, so "not found" and "failed" are checked separately. Tree changes are compared with
 * the text that picture makes of the native root node.
 */
#include "foundation/format/value_format.h"
#include "foundation/tests/xml_test_support.h"
#include "foundation/xml/xml_ini_store.h"
#include "foundation/xml/xml_node_wrap.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace foundation;
using foundation::xmltest::picture;

namespace {

// The reference points into the store's own tree, so the store must outlive its use.
TxmlNode& treeOf(const IXMLIniPtr& ini)
{
    IXMLNodePtr root;
    EXPECT_TRUE(ini->GetRoot(root).ok());
    return *nativeNode(root);
}

QString currentPath(const IXMLIniPtr& ini)
{
    IXMLNodePtr key;
    EXPECT_TRUE(ini->GetKeyNode(key).ok());
    // Having no key open differs from being at the root, whose path is an empty string.
    return key ? key->GetPath() : QStringLiteral("<none>");
}

// An ok status is expected even if the key is not found; the return value tells whether it was
// opened.
bool openKeyPath(const IXMLIniPtr& ini, const QString& path, bool create, int index = -1)
{
    bool opened = false;
    EXPECT_TRUE(ini->OpenKey(path, create, index, opened).ok()) << path.toStdString();
    return opened;
}

}  // namespace

TEST(XmlIniKeys, OpenFindAndStepThroughSameNamedKeys)
{
    IXMLIniPtr ini = TXMLIni::Create();
    EXPECT_FALSE(openKeyPath(ini, QStringLiteral("Desktop"), false));
    // A failed open does not fall back to the root: the store is left with no current key, so the
    // write and the relative path below are refused.
    EXPECT_EQ(currentPath(ini), QStringLiteral("<none>"));
    EXPECT_FALSE(ini->WriteString(QStringLiteral("v"), QStringLiteral("1")).ok()) << "no key open";
    bool opened = true;
    EXPECT_FALSE(ini->OpenKey(QStringLiteral("\\A"), false, -1, opened).ok()) << "relative path without a key";

    EXPECT_TRUE(openKeyPath(ini, QStringLiteral("A\\B"), true));
    // Takes the native node behind the wrapper, so that the next open can be shown to reach the
    // same node and not a new one.
    TxmlNode* firstB = nativeNode([&] {
        IXMLNodePtr k;
        (void)ini->GetKeyNode(k);
        return k;
    }());
    EXPECT_TRUE(openKeyPath(ini, QStringLiteral("a\\\\b\\"), true)) << "case and empty parts do not matter";
    EXPECT_EQ(nativeNode([&] {
                  IXMLNodePtr k;
                  (void)ini->GetKeyNode(k);
                  return k;
              }()),
              firstB);
    // Passing the first B's own index makes the search begin after it. No other B follows, so
    // create adds a second one.
    EXPECT_TRUE(openKeyPath(ini, QStringLiteral("A\\B"), true, firstB->Index(false)));
    EXPECT_EQ(picture(treeOf(ini)), "{A{B,B}}") << "created keys are closed elements";

    // A leading backslash goes below the current key.
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("A"), false));
    EXPECT_TRUE(openKeyPath(ini, QStringLiteral("\\C"), true));
    EXPECT_EQ(picture(treeOf(ini)), "{A{B,B,C}}");
    // A lone backslash has no name to step into and stays at the current key, while the empty path
    // below goes to the root.
    EXPECT_TRUE(openKeyPath(ini, QStringLiteral("\\"), false));
    EXPECT_EQ(currentPath(ini), QStringLiteral("\\A\\C"));
    EXPECT_TRUE(openKeyPath(ini, QString(), false));
    EXPECT_EQ(currentPath(ini), QString()) << "the root";

    bool found = true;
    // Unlike a failed OpenKey, a failed FindKey keeps the deepest key it reached, here A.
    EXPECT_TRUE(ini->FindKey(QStringLiteral("A\\missing\\deeper"), found).ok());
    EXPECT_FALSE(found);
    EXPECT_EQ(currentPath(ini), QStringLiteral("\\A")) << "stays at the last key found";
    EXPECT_TRUE(ini->FindKey(QStringLiteral("A\\C"), found).ok());
    EXPECT_TRUE(found);
}

TEST(XmlIniKeys, SelectorOpensByValue)
{
    IXMLIniPtr ini = TXMLIni::Create();
    bool opened = false;
    ASSERT_TRUE(ini->OpenKey(QStringLiteral("Forms\\Form"), QStringLiteral("Name=&Main"), true, opened).ok());
    EXPECT_TRUE(opened);
    // A Form exists, but its Name does not match, so create adds another with the selector's value
    // already set.
    ASSERT_TRUE(ini->OpenKey(QStringLiteral("Forms\\Form"), QStringLiteral("Name=other"), true, opened).ok());
    EXPECT_EQ(picture(treeOf(ini)), "{Forms{Form[Name=&Main],Form[Name=other]}}");
    // Matching ignores case in the path, the attribute name and the value, and also skips the
    // ampersand in the stored &Main.
    ASSERT_TRUE(ini->OpenKey(QStringLiteral("FORMS\\form"), QStringLiteral("name=MAIN"), false, opened).ok());
    EXPECT_TRUE(opened);
    EXPECT_EQ(nativeNode([&] {
                  IXMLNodePtr k;
                  (void)ini->GetKeyNode(k);
                  return k;
              }())
                  ->Index(false),
              0);
    // The Form elements exist, but without create a selector that matches none of them just gives
    // false.
    ASSERT_TRUE(ini->OpenKey(QStringLiteral("Forms\\Form"), QStringLiteral("Name=none"), false, opened).ok());
    EXPECT_FALSE(opened);
}

TEST(XmlIniKeys, ValueOperationsNeedAKeyBelowTheRoot)
{
    IXMLIniPtr ini = TXMLIni::Create();  // the root is current
    QString text;
    qint32 number = 0;
    bool flag = false;
    QRect rect;
    EXPECT_EQ(ini->WriteString(QStringLiteral("v"), QStringLiteral("1")).message(),
              QStringLiteral("Open key before writing"));
    EXPECT_EQ(ini->WriteString(QStringLiteral("v"), QStringLiteral("1")).hresult(), 0x8000FFFFu);
    EXPECT_FALSE(ini->WriteInteger(QStringLiteral("v"), 1).ok());
    EXPECT_FALSE(ini->ReadInteger(QStringLiteral("v"), 0, number).ok());
    EXPECT_FALSE(ini->ReadBool(QStringLiteral("v"), false, flag).ok());
    EXPECT_FALSE(ini->SectionClear().ok());
    EXPECT_FALSE(ini->SectionDelete().ok());
    EXPECT_FALSE(ini->WritePoint(QStringLiteral("v"), {}).ok());
    // ReadString and ReadRect accept the root and return the default, whereas ReadInteger and
    // ReadBool above fail there.
    EXPECT_TRUE(ini->ReadString(QStringLiteral("v"), QStringLiteral("d"), text).ok()) << "reads at the root";
    EXPECT_TRUE(ini->ReadRect(QStringLiteral("v"), {}, rect).ok());
    EXPECT_EQ(text, QStringLiteral("d"));
    EXPECT_FALSE(ini->AddItem().ok());
}

TEST(XmlIniValues, TypedValuesAndTheirDefaults)
{
    IXMLIniPtr ini = TXMLIni::Create();
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("K"), true));
    ASSERT_TRUE(ini->WriteString(QStringLiteral("s"), QStringLiteral("text")).ok());
    ASSERT_TRUE(ini->WriteString(QStringLiteral("empty"), QString()).ok());
    ASSERT_TRUE(ini->WriteInteger(QStringLiteral("i"), -5).ok());
    ASSERT_TRUE(ini->WriteBool(QStringLiteral("b"), true).ok());
    // Differs from the first name only in case, so it replaces that value in place, keeping the
    // old spelling and position. That is why the count below is 4 and not 5.
    ASSERT_TRUE(ini->WriteString(QStringLiteral("S"), QStringLiteral("replaced")).ok());
    EXPECT_EQ(treeOf(ini).GetNodes(0)->AttrText(), QStringLiteral("s=\"replaced\" empty=\"\" i=\"-5\" b=\"True\""));
    int count = 0;
    ASSERT_TRUE(ini->SectionCount(count).ok());
    EXPECT_EQ(count, 4);

    QString text;
    ASSERT_TRUE(ini->ReadString(QStringLiteral("missing"), QStringLiteral("d"), text).ok());
    EXPECT_EQ(text, QStringLiteral("d"));
    // An empty stored value is read as if it were missing.
    ASSERT_TRUE(ini->ReadString(QStringLiteral("empty"), QStringLiteral("d"), text).ok());
    EXPECT_EQ(text, QStringLiteral("d"));
    qint32 number = 0;
    ASSERT_TRUE(ini->ReadInteger(QStringLiteral("i"), 9, number).ok());
    EXPECT_EQ(number, -5);
    // The stored text is "replaced", which is no number, so the default is returned.
    ASSERT_TRUE(ini->ReadInteger(QStringLiteral("s"), 9, number).ok());
    EXPECT_EQ(number, 9);

    const struct {
        const char* text;
        bool expected;
    } bools[] = {{"True", true},   {"true", true}, {"1", true}, {"0", false},
                 {"False", false}, {"yes", false}, {"2", false}};
    for (const auto& c : bools) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini->WriteString(QStringLiteral("b"), QString::fromUtf8(c.text)).ok());
        // The result and the default both start as the opposite of what is expected, so a pass
        // proves that the stored text decided.
        bool value = !c.expected;
        ASSERT_TRUE(ini->ReadBool(QStringLiteral("b"), !c.expected, value).ok());
        EXPECT_EQ(value, c.expected);
    }
    // Tries both defaults, since with one alone a fixed answer could pass.
    for (bool fallback : {false, true}) {
        bool value = !fallback;
        ASSERT_TRUE(ini->ReadBool(QStringLiteral("empty"), fallback, value).ok());
        EXPECT_EQ(value, fallback);
    }

    quint32 ord = 0;
    ASSERT_TRUE(ini->WriteOrdValues(QStringLiteral("o"), QStringLiteral("low,mid,high"), 2).ok());
    // The list is given in capitals here, yet position 2 comes back unchanged.
    ASSERT_TRUE(ini->ReadOrdValue(QStringLiteral("o"), QStringLiteral("LOW,MID,HIGH"), 0, ord).ok());
    EXPECT_EQ(ord, 2u);
}

TEST(XmlIniValues, RectanglesAndPoints)
{
    IXMLIniPtr ini = TXMLIni::Create();
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("K"), true));
    const QRect fallback(QPoint(1, 2), QSize(2, 2));  // edges 1, 2, 3, 4
    // A missing or unreadable field takes the matching edge of the default: "[ 10 ,x,-30]" gives
    // 10, then 2 for x, then -30, then 4 for the absent bottom.
    const struct {
        const char* text;
        int l, t, r, b;
    } rects[] = {
        {"10,20,30,40", 10, 20, 30, 40},
        {"[10,20,30,40]", 10, 20, 30, 40},
        {"[10,20]", 10, 20, 3, 4},
        {"[ 10 ,x,-30]", 10, 2, -30, 4},
        {"", 1, 2, 3, 4},
    };
    for (const auto& c : rects) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini->WriteString(QStringLiteral("r"), QString::fromUtf8(c.text)).ok());
        QRect value;
        ASSERT_TRUE(ini->ReadRect(QStringLiteral("r"), fallback, value).ok());
        EXPECT_EQ(
            (std::array{value.left(), value.top(), value.left() + RectWidth(value), value.top() + RectHeight(value)}),
            (std::array{c.l, c.t, c.r, c.b}));
    }
    // The text holds edges, not sizes: -1 + 801 = 800 and 0 + 600 = 600.
    ASSERT_TRUE(ini->WriteRect(QStringLiteral("r"), QRect(QPoint(-1, 0), QSize(801, 600))).ok());
    QString text;
    ASSERT_TRUE(ini->ReadString(QStringLiteral("r"), {}, text).ok());
    EXPECT_EQ(text, QStringLiteral("[-1,0,800,600]"));

    ASSERT_TRUE(ini->WritePoint(QStringLiteral("p"), QPoint(-7, 8)).ok());
    ASSERT_TRUE(ini->ReadString(QStringLiteral("p"), {}, text).ok());
    EXPECT_EQ(text, QStringLiteral("[-7,8]"));
    QPoint point;
    ASSERT_TRUE(ini->ReadPoint(QStringLiteral("p"), QPoint(1, 1), point).ok());
    EXPECT_EQ(point, QPoint(-7, 8));
    // The second field is there but empty, so y falls back to 2.
    ASSERT_TRUE(ini->WriteString(QStringLiteral("p"), QStringLiteral("[5,]")).ok());
    ASSERT_TRUE(ini->ReadPoint(QStringLiteral("p"), QPoint(1, 2), point).ok());
    EXPECT_EQ(point, QPoint(5, 2));
}

TEST(XmlIniValues, ListsAreItemChildren)
{
    IXMLIniPtr ini = TXMLIni::Create();
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("K"), true));
    // Both kinds of line end split the text, leading spaces are trimmed, and the final line end
    // adds no empty item. The &amp; stays as typed and is not decoded.
    ASSERT_TRUE(
        ini->WriteList(QStringLiteral("Files"), QStringLiteral("one\r\n  two\nthree &amp; <four>\r\n"), 0).ok());
    EXPECT_EQ(picture(treeOf(ini)), "{K{Files{Item'one',Item'two',Item'three &amp; <four>'}}}");
    QString text;
    ASSERT_TRUE(ini->ReadList(QStringLiteral("files"), text).ok());
    EXPECT_EQ(text, QStringLiteral("one\r\ntwo\r\nthree &amp; <four>"));
    // With 0 above all three lines were kept; with 1 the list ends after the second item. The
    // earlier items are replaced, not added to.
    ASSERT_TRUE(ini->WriteList(QStringLiteral("Files"), QStringLiteral("a\nb\nc"), 1).ok());
    ASSERT_TRUE(ini->ReadList(QStringLiteral("Files"), text).ok());
    EXPECT_EQ(text, QStringLiteral("a\r\nb"));
    // A list that does not exist reads as empty with an ok status, and the text from the previous
    // read is cleared.
    ASSERT_TRUE(ini->ReadList(QStringLiteral("none"), text).ok());
    EXPECT_EQ(text, QString());
    // An empty name works on the key itself.
    ASSERT_TRUE(ini->WriteList(QString(), QStringLiteral("x"), 0).ok());
    // Files is gone: writing to the key itself replaces the children it had.
    EXPECT_EQ(picture(treeOf(ini)), "{K{Item'x'}}");
}

TEST(XmlIniKeys, SectionsAndBookmarks)
{
    IXMLIniPtr ini = TXMLIni::Create();
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("A\\B"), true));
    ASSERT_TRUE(ini->WriteString(QStringLiteral("v"), QStringLiteral("1")).ok());
    TXMLIniBookmark bookmark;
    ASSERT_TRUE(ini->GetBookmark(bookmark).ok());
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("A"), false));
    ASSERT_TRUE(ini->SetBookmark(bookmark).ok());
    EXPECT_EQ(currentPath(ini), QStringLiteral("\\A\\B"));
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("A"), false));
    ASSERT_TRUE(ini->SectionClear().ok());
    EXPECT_EQ(picture(treeOf(ini)), "{A}");
    // Setting a bookmark whose key was removed still succeeds; the loss shows at the next write.
    ASSERT_TRUE(ini->SetBookmark(bookmark).ok());
    EXPECT_FALSE(ini->WriteString(QStringLiteral("v"), QStringLiteral("2")).ok()) << "the bookmarked key is gone";
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("A"), false));
    ASSERT_TRUE(ini->SectionDelete().ok());
    // After its key is deleted the store does not move up to the parent, so a key must be opened
    // before further writes.
    EXPECT_EQ(currentPath(ini), QStringLiteral("<none>"));
    EXPECT_EQ(picture(treeOf(ini)), "");
}

TEST(XmlIniKeys, MoveKeyRenamesTheSourceAndRefusesItsOwnSubtree)
{
    IXMLIniPtr ini = TXMLIni::Create();
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("Old\\Child"), true));
    ASSERT_TRUE(ini->WriteString(QStringLiteral("v"), QStringLiteral("1")).ok());
    ASSERT_TRUE(openKeyPath(ini, QStringLiteral("New"), true));
    ASSERT_TRUE(ini->WriteString(QStringLiteral("gone"), QStringLiteral("x")).ok());
    IXMLNodePtr moved;
    ASSERT_TRUE(ini->MoveKey(QStringLiteral("Old"), QStringLiteral("New"), moved).ok());
    // Before the call, Old with its Child came first and New with its value second. Now the first
    // place is named New and holds Child, the value "gone" is dropped, and an empty Old follows.
    EXPECT_EQ(picture(treeOf(ini)), "{New{Child[v=1]},Old[]}");
    EXPECT_EQ(moved->GetName(), QStringLiteral("Old"));
    // The returned node and the current key are both the emptied Old, not the moved content.
    EXPECT_EQ(currentPath(ini), QStringLiteral("\\Old"));

    // Moves a key into its own child, onto its own parent and onto itself. Each is refused before
    // the tree is touched, so the same picture holds after every round.
    for (const auto& [from, to] :
         {std::pair{"New", "New\\Child"}, std::pair{"New\\Child", "New"}, std::pair{"New", "New"}}) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        const IniStatus status = ini->MoveKey(QString::fromUtf8(from), QString::fromUtf8(to), moved);
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(status.message().contains(QStringLiteral("cannot be moved")));
        EXPECT_EQ(picture(treeOf(ini)), "{New{Child[v=1]},Old[]}") << "nothing changed";
    }
}
