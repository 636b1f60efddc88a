/*
 * Checks how the hash containers compare keys, keep their order and treat the objects they hold.
 * Two table-driven suites send each pair of keys through a folding function and through real
 * hashes, so that both must give the same verdict. The other tests drive single hashes by hand: a
 * key keeps the spelling it was first added with, positions follow insertion order, and a miss
 * gives an empty, zero or null result. Ownership is observed through a counter that belongs to the
 * test and that each destroyed object increments.
 */
#include "foundation/containers/generic_hash.h"
#include "foundation/containers/hash_keys.h"
#include "foundation/containers/object_hashes.h"
#include "foundation/containers/value_hashes.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// One row of the comparison tables. The flag is the verdict expected of case-insensitive
// comparison; rows that set it while their texts differ are the ones an exact comparison has to
// reject.
struct KeyPair {
    const char* a;  // UTF-8 source text
    const char* b;
    bool same;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyPair. It puts the texts themselves into a failure message.
void PrintTo(const KeyPair& k, std::ostream* os)
{
    *os << '"' << k.a << "\" vs \"" << k.b << '"';
}

// 8-bit keys: Windows-1252 upper-case table applied to the characters.
class AnsiKeys : public ::testing::TestWithParam<KeyPair> {};

TEST_P(AnsiKeys, CompareAsTheTableSays)
{
    const KeyPair& k = GetParam();
    EXPECT_EQ(foldAnsiKey(QByteArray(k.a)) == foldAnsiKey(QByteArray(k.b)), k.same);

    // Relies on a default-constructed hash leaving its objects alone: the object stored below is a
    // local variable, which must not be passed to delete.
    TStringObjectHash<int> hash;
    int first = 1;
    ASSERT_TRUE(hash.Add(QByteArray(k.a), &first));
    // Only the first key is stored, so a hit on the second means that the two fold to one key.
    // With "RTF" stored "rtf" is found; with "abc" stored "abcd" is not.
    EXPECT_EQ(hash.Exists(QByteArray(k.b)), k.same);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, AnsiKeys, ::testing::Values(
    KeyPair{"RTF", "rtf", true},
    KeyPair{"Subject", "SUBJECT", true},
    KeyPair{"abc", "abcd", false},
    KeyPair{"\xC3\xA4", "\xC3\x84", true},        // ä Ä
    KeyPair{"\xC3\xBE", "\xC3\x9E", true},        // þ Þ
    KeyPair{"\xC3\xB7", "\xC3\x97", false},       // ÷ × (0xF7 is not a letter)
    KeyPair{"\xC5\xA1", "\xC5\xA0", true},        // š Š
    KeyPair{"\xC5\x93", "\xC5\x92", true},        // œ Œ
    KeyPair{"\xC5\xBE", "\xC5\xBD", true},        // ž Ž
    KeyPair{"\xC3\xBF", "\xC5\xB8", true},        // ÿ Ÿ
    KeyPair{"\xC5\x9A", "\xC5\x8A", false},       // Ś Ŋ: distinct characters stay distinct
    KeyPair{"\xE4\x9A\x80", "\xE4\x8A\x80", false},
    KeyPair{"\xD1\x8F", "\xD0\xAF", false},       // я Я: outside the table
    KeyPair{"\xFF", "\xFF", true},                // not UTF-8: bytes compared as they are
    KeyPair{"\xE9", "\xC9", false}),
                         testing_support::namedBy([](const KeyPair& c) { return std::string(c.a) + " " + c.b; }));
// clang-format on

// UTF-16 keys: simple case folding.
class WideKeys : public ::testing::TestWithParam<KeyPair> {};

TEST_P(WideKeys, CompareBySimpleCaseFolding)
{
    const KeyPair& k = GetParam();
    const QString a = QString::fromUtf8(k.a);
    const QString b = QString::fromUtf8(k.b);
    EXPECT_EQ(foldWideKey(a) == foldWideKey(b), k.same);

    TWideStringIntegerHash hash;
    ASSERT_TRUE(hash.Add(a, 7));
    // A missing key reads as 0, so the stored number has to be something else for a hit to show.
    EXPECT_EQ(hash.Get(b), k.same ? 7 : 0);

    // The first argument turns ownership off, as the value is a local variable; the second makes
    // keys case-sensitive. "Subject" and "subject" therefore meet in the hash above but not in
    // this one.
    TWideStringObjectHash<int> exact(false, true);
    int value = 0;
    exact.Add(a, &value);
    EXPECT_EQ(exact.Exists(b), a == b);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, WideKeys, ::testing::Values(
    KeyPair{"Subject", "subject", true},
    KeyPair{"\xD0\xAF", "\xD1\x8F", true},        // Я я
    KeyPair{"\xCE\xA3", "\xCF\x82", true},        // Σ ς
    KeyPair{"\xC3\x84", "\xC3\xA4", true},        // Ä ä
    KeyPair{"\xEF\xBC\xA1", "\xEF\xBD\x81", true},  // fullwidth Ａ ａ (U+FF21)
    KeyPair{"\xC4\xB0", "i", false},              // İ stays itself
    KeyPair{"\xC4\xB0", "\xC4\xB0", true},
    KeyPair{"stra\xC3\x9F" "e", "STRASSE", false},  // no full folding
    KeyPair{"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false}),
                         testing_support::namedBy([](const KeyPair& c) { return std::string(c.a) + " " + c.b; }));  // surrogate pairs not folded
// clang-format on

TEST(StringObjectHash, WideOverloadsMeetTheSameEntry)
{
    TStringObjectHash<int> hash;
    int object = 1;
    // The entry goes in as UTF-16 and is then looked up both as UTF-16 and as UTF-8 bytes. Both
    // lookups must reach it, although "Ü" and "ü" differ in case.
    ASSERT_TRUE(hash.Add(QStringLiteral("GRÜN"), &object));
    EXPECT_EQ(hash.Get(QStringLiteral("grün")), &object);
    EXPECT_EQ(hash.Get(QByteArray("gr\xC3\xBCn")), &object);
    EXPECT_EQ(hash.Get("rtf"), nullptr);
}

// Counts deletions so that ownership rules show.
struct Tracked {
    explicit Tracked(int& deleted) : m_deleted(deleted) {}
    ~Tracked() { ++m_deleted; }
    // Held by reference, so the counter must outlive every Tracked object. The tests declare it
    // before the hash for that reason.
    int& m_deleted;
};

// The inner block ends the life of the hash before the last check, so that deletions made by its
// destructor are counted too.
TEST(StringObjectHash, OwningHashDeletesReplacedAndRemovedObjects)
{
    int deleted = 0;
    {
        TStringObjectHash<Tracked> hash(true);
        auto* first = new Tracked(deleted);
        // Add is going to refuse this object, so the test stays its owner until Update takes it
        // over through release().
        auto second = std::make_unique<Tracked>(deleted);
        ASSERT_TRUE(hash.Add("RTF", first));
        EXPECT_FALSE(hash.Add("rtf", second.get()));  // present: neither stored nor deleted
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(hash.Get("RTF"), first);

        hash.Update("Rtf", second.release());
        EXPECT_EQ(deleted, 1);  // the first object
        EXPECT_EQ(hash.Count(), 1);
        EXPECT_EQ(hash.GetKey(0), "RTF");  // the key keeps its first spelling

        // Deleting the old object before noticing that the new one is the same would leave the
        // entry with a dangling pointer.
        hash.Update("Rtf", hash.Get("rtf"));  // the same object again: kept alive
        EXPECT_EQ(deleted, 1);

        hash.Add("html", new Tracked(deleted));
        hash.Delete("HTML");
        EXPECT_EQ(deleted, 2);
        hash.Add("text", new Tracked(deleted));
    }
    // Two of the four were counted before; the hash still held the second object and the one under
    // "text".
    EXPECT_EQ(deleted, 4);  // the rest went with the hash
}

TEST(StringObjectHash, NonOwningHashLeavesObjectsUnlessDestroyObjects)
{
    int deleted = 0;
    // Lives on the stack, so a single delete by the hash would destroy it twice.
    Tracked kept(deleted);
    {
        TStringObjectHash<Tracked> hash(false);
        hash.Add("a", &kept);
        hash.Update("a", &kept);
        hash.Delete("a");
        hash.Add("a", &kept);
        hash.Clear();
        EXPECT_EQ(deleted, 0);

        hash.Add("b", new Tracked(deleted));
        hash.Add("c", new Tracked(deleted));
        // Deletes the objects although the hash does not own them, and empties it. The stack
        // object had to be out of the hash by now, which Clear saw to.
        hash.DestroyObjects();
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(hash.Count(), 0);
    }
    // The destructor of the hash added nothing, and the stack object is still alive at this point.
    EXPECT_EQ(deleted, 2);
}

TEST(OrderedHashes, DeletePacksPositionsInInsertionOrder)
{
    TWideStringObjectHash<int> hash(true, true);
    hash.Add("one", new int(1));
    hash.Add("two", new int(2));
    hash.Add("three", new int(3));
    hash.Delete("one");
    // With "one" gone, "two" moves from position 1 to 0 and "three" from 2 to 1. Valid positions
    // now run from 0 to 1, so 2 and -1 both throw.
    ASSERT_EQ(hash.Count(), 2);
    EXPECT_EQ(hash.GetKey(0), "two");
    EXPECT_EQ(*hash.GetObject(1), 3);
    EXPECT_FALSE(hash.IsDeleted(0));
    EXPECT_EQ(hash.Get("three"), hash.GetObject(1));  // lookups follow the moved positions
    EXPECT_THROW(hash.GetKey(2), EListError);
    EXPECT_THROW(hash.GetKey(-1), EListError);
    // The cast selects the overload that takes a position; a plain 0 is also a null pointer
    // constant and could be taken for a string key.
    hash.Delete(qsizetype(0));
    EXPECT_EQ(hash.GetKey(0), "three");
}

TEST(WideStringObjectHash, CaseSensitiveKeysAreTwoEntries)
{
    TWideStringObjectHash<int> hash(true, true);
    EXPECT_TRUE(hash.Add("Subject", new int(1)));
    // Kept in a variable to prove that the lookup reaches the second entry and not the one that
    // differs only in case.
    int* second = new int(2);
    EXPECT_TRUE(hash.Add("subject", second));
    EXPECT_EQ(hash.Count(), 2);
    EXPECT_EQ(hash.Get("subject"), second);
}

TEST(WideStringIntegerHash, IncAndUpdate)
{
    TWideStringIntegerHash hash;
    // Counting a key that is not there yet creates it with 1.
    hash.Inc("New");
    EXPECT_EQ(hash.Get("new"), 1);
    hash.Update("five", 5);
    hash.Inc("FIVE");
    EXPECT_EQ(hash.Get("five"), 6);
    // A refused Add must leave the number at 6, which the next line reads by position: "New" is at
    // 0 and "five" at 1.
    EXPECT_FALSE(hash.Add("Five", 9));
    EXPECT_EQ(hash.GetNumber(1), 6);
    hash.Delete("NEW");
    EXPECT_EQ(hash.GetKey(0), "five");
}

TEST(StringStringHash, CaseRuleChosenAtCreation)
{
    // The argument tells whether case is ignored: false compares keys exactly, true folds them.
    TStringStringHash exact(false);
    TStringStringHash folded(true);
    for (TStringStringHash* hash : {&exact, &folded}) {
        hash->Add("Content-Type", "text/plain");
        hash->Add("Content-Type", "ignored");
    }
    // Starts with text in it to show that a miss empties the output instead of leaving it as it
    // was.
    QByteArray value = "stale";
    EXPECT_FALSE(exact.Get("content-type", value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(folded.Get("content-type", value));
    EXPECT_EQ(value, "text/plain");
    // Replaces the value of the existing entry despite the other spelling, so the count stays at
    // 1.
    folded.SetValue("CONTENT-TYPE", "text/html");
    EXPECT_EQ(folded.GetValue(0), "text/html");
    EXPECT_EQ(folded.Count(), 1);
}

TEST(WideStringHash, LoadFileMaskAddsDottedExtensions)
{
    TWideStringHash set;
    // Empty parts are skipped and a dot is put in front only where it is lacking. The spelling is
    // kept, yet lookups ignore case.
    set.LoadFileMask(";pst;;.OST");
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.GetString(0), ".pst");
    EXPECT_EQ(set.GetString(1), ".OST");
    EXPECT_TRUE(set.Exists(".ost"));
    EXPECT_FALSE(set.Exists("ost"));

    // Adds to what is already there. Quotes protect the semicolon, so the parts are ".a;b", ".PST"
    // and ".eml"; two of them are new, which takes the count from 2 to 4.
    set.LoadFileMask("\"a;b\";PST;eml");
    EXPECT_TRUE(set.Exists(".a;b"));
    EXPECT_EQ(set.Count(), 4);  // .PST was present
}

TEST(WideStringHash, AddReturnsTheStoredKeyOnce)
{
    TWideStringHash set;
    // The result points to the key inside the set; a null pointer means that the key was already
    // present.
    const QString* stored = set.Add("Host");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, "Host");
    EXPECT_EQ(set.Add("HOST"), nullptr);
    EXPECT_EQ(*set.KeyPointer("host"), "Host");
    set.Remove("hOST");
    EXPECT_EQ(set.KeyPointer("host"), nullptr);
    // The set is empty again here, and "a" and "A" count as one key, hence 2.
    set.LoadArray({"a", "A", "b"});
    EXPECT_EQ(set.Count(), 2);
}

TEST(GenericHash, KeysOfEachKind)
{
    THash<std::int32_t, QString> byNumber;
    byNumber.Add(-1, "minus one");
    byNumber.Add(7, "seven");
    EXPECT_EQ(byNumber.Get(-1), "minus one");
    // A missing key gives a default value, here an empty string.
    EXPECT_EQ(byNumber.Get(8), "");
    EXPECT_FALSE(byNumber.Add(7, "again"));
    byNumber.Put(7, "SEVEN");
    EXPECT_EQ(byNumber.GetValue(1), "SEVEN");

    THash<QString, int> byName;
    byName.Add("Folder_Path", 2);
    // Starts at a value that neither lookup yields, so both the hit and the reset to 0 on a miss
    // are visible.
    int found = -1;
    EXPECT_TRUE(byName.Get("folder_path", found));
    EXPECT_EQ(found, 2);
    EXPECT_FALSE(byName.Get("other", found));
    EXPECT_EQ(found, 0);

    THash<QByteArray, int> byBytes;
    byBytes.Add("Key", 1);
    EXPECT_TRUE(byBytes.Exists("KEY"));
}

TEST(GenericHash, SharedValuesAreReleasedWithTheirEntries)
{
    auto value = std::make_shared<int>(5);
    THash<QString, std::shared_ptr<int>> hash;
    hash.Add("a", value);
    hash.Add("b", value);
    // One reference is held by the local variable and one by each of the two entries. Removing "A"
    // drops the entry "a" and leaves 2; Clear leaves only the local one.
    EXPECT_EQ(value.use_count(), 3);
    hash.Remove("A");
    EXPECT_EQ(value.use_count(), 2);
    EXPECT_EQ(hash.GetKey(0), "b");
    hash.Clear();
    EXPECT_EQ(value.use_count(), 1);
}

}  // namespace
