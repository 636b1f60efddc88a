// Property contexts: every property type in every size class (inline, heap,
// subnode) built and read back, changes through a builder made from a PC,
// and damaged PCs refused.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/btree_on_heap.h"
#include "platform/pst/ltp/heap_builder.h"
#include "platform/pst/ltp/ltp_check.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/property_context.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/store_error.h"
#include "platform/pst/tests/ltp_test_support.h"

#include <gtest/gtest.h>

using namespace pst;
using namespace pst::ltp;
using pst::ltp::testing::patternBytes;
using pst::ltp::testing::SubnodeIds;

namespace {

// Where a property's value lies, as told by the 4-byte field of its record: in the field itself,
// in a heap item, in a subnode, or nowhere, when the field is 0 for an empty value.
enum class Storage { Inline, Heap, Subnode, Empty };

struct ValueCase {
    const char* name;
    PropertyId id;
    PropertyValue value;
    // The place the builder is expected to choose, compared with what storageOf reads from the
    // finished record.
    Storage storage;
};

// The ids must differ from one another, because the test compares the number of entries with the
// number of cases and looks records up by id. The 8-byte types go to the heap since a record's
// field has only 4 bytes. The sizes around kMaxHeapItem mark the step to a subnode; "multiple
// binary" takes it although each of its two parts would fit a heap item alone.
std::vector<ValueCase> valueCases()
{
    Bytes mvInt(std::size_t{3} * 4);
    return {
        {"boolean", 0x6633, PropertyValue::boolean(true), Storage::Inline},
        {"int16", 0x0017, PropertyValue::integer16(-2), Storage::Inline},
        {"int32", 0x3602, PropertyValue::integer32(-123456), Storage::Inline},
        {"float32", 0x6001, PropertyValue(PropertyType::Floating32, patternBytes(4, 1)), Storage::Inline},
        {"error code", 0x6002, PropertyValue(PropertyType::ErrorCode, patternBytes(4, 2)), Storage::Inline},
        {"int64", 0x0E33, PropertyValue::integer64(-0x123456789ABCLL), Storage::Heap},
        {"float64", 0x6003, PropertyValue::floating64(2.5), Storage::Heap},
        {"currency", 0x6004, PropertyValue(PropertyType::Currency, patternBytes(8, 3)), Storage::Heap},
        {"floating time", 0x6005, PropertyValue(PropertyType::FloatingTime, patternBytes(8, 4)), Storage::Heap},
        {"time", 0x3007, PropertyValue::time(0x01D9ABCDEF012345ULL), Storage::Heap},
        {"guid", 0x6006, PropertyValue::guid(PS_PUBLIC_STRINGS), Storage::Heap},
        {"string", 0x3001, PropertyValue::string(u"Posteingang \u00e4\u4e2d"), Storage::Heap},
        {"empty string", 0x0037, PropertyValue::string(u""), Storage::Empty},
        {"string8", 0x6007, PropertyValue::string8("IPM.Note"), Storage::Heap},
        {"binary of the largest heap item", 0x0FF9, PropertyValue::binary(patternBytes(kMaxHeapItem, 5)),
         Storage::Heap},
        {"binary one byte larger", 0x1009, PropertyValue::binary(patternBytes(kMaxHeapItem + 1, 6)), Storage::Subnode},
        {"binary of many blocks", 0x3701, PropertyValue::binary(patternBytes(100000, 7)), Storage::Subnode},
        {"long string", 0x1000, PropertyValue::string(std::u16string(5000, u'x')), Storage::Subnode},
        {"multiple int32", 0x6008, PropertyValue::multipleInteger32({1, -2, 3}), Storage::Heap},
        {"multiple string", 0x6009, PropertyValue::multipleString({u"a", u"", u"Keyword"}), Storage::Heap},
        {"multiple binary", 0x600A, PropertyValue::multipleBinary({patternBytes(3000, 8), patternBytes(3000, 9)}),
         Storage::Subnode},
        {"object", 0x600B, PropertyValue(PropertyType::Object, patternBytes(8, 10)), Storage::Heap},
    };
}

// The order of the tests matters. An inline value can look like either of the others: a false
// boolean has a field of 0, and the integer 64 has its low five bits clear like a heap id. Zero
// comes before the heap test because it has those bits clear too.
Storage storageOf(std::uint32_t hnid, PropertyType type)
{
    if (isInlineInPropertyContext(type))
        return Storage::Inline;
    if (hnid == 0)
        return Storage::Empty;
    return isHeapId(hnid) ? Storage::Heap : Storage::Subnode;
}

}  // namespace

TEST(PropertyContext, EveryTypeAndSizeClassReadsBack)
{
    SubnodeIds ids;
    PropertyContextBuilder b(ids.source());
    const auto cases = valueCases();
    for (const ValueCase& c : cases)
        b.set({c.id, c.value.type()}, c.value);
    ndb::NodeContent content = b.build();
    EXPECT_TRUE(checkPropertyContext(content).empty());
    EXPECT_TRUE(checkFillLevels(content).empty());

    PropertyContext pc(content);
    // Stops here if a property was lost or merged, before the single values are compared.
    ASSERT_EQ(pc.entries().size(), cases.size());
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = pc.find(PropertyTag{c.id, c.value.type()});
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, c.value);
        // The search by id succeeds for a case that gets this far, since find has just returned
        // its value; the entry is needed because find gives the value and not where it was stored.
        auto e = std::find_if(pc.entries().begin(), pc.entries().end(),
                              [&](const PropertyContext::Entry& x) { return x.tag.id == c.id; });
        EXPECT_EQ(storageOf(e->valueHnid, e->tag.type), c.storage);
    }
    // The four are the binary one byte too large, the binary of many blocks, the long string and
    // the multiple binary.
    EXPECT_EQ(content.subnodes.size(), 4u) << "one subnode per large value";
    // Only the last block of a data tree may be short: 100,000 bytes make 12 blocks of 8176 and
    // one of 1888. Writing the bound as i + 1 < size keeps it from wrapping round when there are
    // no blocks.
    for (const auto& [nid, sub] : content.subnodes)
        for (std::size_t i = 0; i + 1 < sub.blocks.size(); ++i)
            EXPECT_EQ(sub.blocks[i].size(), ndb::kMaxBlockData);
}

TEST(PropertyContext, ChangesThroughABuilderMadeFromAPc)
{
    SubnodeIds ids;
    PropertyContextBuilder first(ids.source());
    first.set(mapi::PidTagDisplayName, PropertyValue::string(u"Inbox"));
    first.set(mapi::PidTagContentCount, PropertyValue::integer32(3));
    // 4000 characters are 8000 bytes of UTF-16, too large for a heap item, so the body starts out
    // in a subnode, as do the 9000 bytes below.
    first.set(mapi::PidTagBody, PropertyValue::string(std::u16string(4000, u'b')));
    first.set(mapi::PidTagAttachDataBinary, PropertyValue::binary(patternBytes(9000)));
    ndb::NodeContent original = first.build();
    PropertyContext pc(original);
    // For a value in a subnode the record's field is the subnode's id. It is noted here to check
    // later that a rebuild doesn't renumber the body.
    std::uint32_t bodyNid = 0;
    for (const auto& e : pc.entries())
        if (e.tag == mapi::PidTagBody)
            bodyNid = e.valueHnid;

    // The new builder takes over the properties of the PC and goes on with the id source the first
    // one used. What isn't set or removed below must come out unchanged.
    PropertyContextBuilder b = PropertyContextBuilder::from(pc, ids.source());
    b.set(mapi::PidTagDisplayName, PropertyValue::string(std::u16string(1500, u'n')));  // heap, larger
    EXPECT_TRUE(b.remove(mapi::PidTagContentCount.id));
    // The result of remove tells whether the property was there; taking away an absent one is no
    // error.
    EXPECT_FALSE(b.remove(mapi::PidTagContentUnreadCount.id));
    b.set(mapi::PidTagAttachDataBinary, PropertyValue::binary(patternBytes(10)));  // subnode -> heap
    b.set(mapi::PidTagSubfolders, PropertyValue::boolean(false));
    ndb::NodeContent changed = b.build();
    EXPECT_TRUE(checkPropertyContext(changed).empty());

    PropertyContext after(changed);
    EXPECT_EQ(after.get(mapi::PidTagDisplayName).asString(), std::u16string(1500, u'n'));
    EXPECT_FALSE(after.contains(mapi::PidTagContentCount.id));
    EXPECT_EQ(after.get(mapi::PidTagAttachDataBinary).data(), patternBytes(10));
    EXPECT_FALSE(after.get(mapi::PidTagSubfolders).asBoolean());
    EXPECT_EQ(after.get(mapi::PidTagBody).asString(), std::u16string(4000, u'b'));
    // The original had two subnodes, for the body and the attachment data.
    ASSERT_EQ(changed.subnodes.size(), 1u) << "the value moved into the heap leaves no subnode behind";
    EXPECT_EQ(changed.subnodes.begin()->first, bodyNid) << "an unchanged large value keeps its subnode id";
    // A lookup by full tag must match the type as well as the id, otherwise the string's bytes
    // would be handed out as a binary value.
    EXPECT_FALSE(after.find(PropertyTag{mapi::PidTagBody.id, PropertyType::Binary}).has_value())
        << "tag of another type";
}

// A PC record takes 8 bytes, a 2-byte id and 6 bytes of data, so a heap item of at most 3580 bytes
// holds 447 of them. 1000 records need three leaf items and therefore one index level above them.
TEST(PropertyContext, ManyPropertiesGiveAnIndexedBth)
{
    // No source of subnode ids is given, and none is needed while the values stay inline.
    PropertyContextBuilder b;
    for (PropertyId id = 0x8000; id < 0x8000 + 1000; ++id)
        b.set({id, PropertyType::Integer32}, PropertyValue::integer32(id * 3));
    ndb::NodeContent content = b.build();
    PropertyContext pc(content);
    ASSERT_EQ(pc.entries().size(), 1000u);
    // (0x8000 + 777) * 3 is 100,635, which doesn't fit 16 bits, so a value cut to half its width
    // would show.
    EXPECT_EQ(pc.get(PropertyId{0x8000 + 777}).asInteger32(), (0x8000 + 777) * 3);
    BTreeOnHeap tree(pc.heap(), pc.heap().userRoot());
    EXPECT_EQ(tree.indexLevels(), 1u);
}

// A message's size is written into its PC as laid out for measuring; what
// comes out must be what a new build gives, wherever the record lies: in a
// one-page heap, in an indexed BTH over pages, beside values in subnodes.
TEST(PropertyContext, AnInlineValueSetIntoTheLastBuildIsWhatABuildGives)
{
    struct Case {
        const char* name;
        std::size_t values;
        std::size_t bytes;
    };
    // The second case has more records than one leaf item holds, so the record is reached through
    // the index. In the third each value is too large for a heap item and gets a subnode.
    const Case cases[] = {
        {"a few values", 5, 40},
        {"an indexed BTH over several pages", 1000, 6},
        {"large values in subnodes", 6, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both builders are filled by the same code, so they differ in nothing but the way the
        // message size gets in.
        auto fill = [&](PropertyContextBuilder& b) {
            for (std::size_t i = 0; i < c.values; ++i)
                b.set({static_cast<PropertyId>(0x8000 + i), PropertyType::Binary},
                      PropertyValue::binary(patternBytes(c.bytes, static_cast<unsigned>(i))));
            b.set(mapi::PidTagDisplayName, PropertyValue::string(u"Subject"));
        };
        // Two separate sources, so that both builders draw the same ids from the start. With one
        // shared source the subnode ids would differ, and the comparison of whole contents would
        // fail.
        SubnodeIds ids, freshIds;
        PropertyContextBuilder b(ids.source()), fresh(freshIds.source());
        fill(b);
        fill(fresh);
        // The zero holds the place: the record exists with its final width, so putting in the true
        // number later moves nothing.
        b.set(mapi::PidTagMessageSize, PropertyValue::integer32(0));
        ndb::NodeContent built = b.build();
        b.setLaidOut(mapi::PidTagMessageSize, PropertyValue::integer32(0x12345678), built);
        fresh.set(mapi::PidTagMessageSize, PropertyValue::integer32(0x12345678));
        EXPECT_EQ(built, fresh.build());
        // setLaidOut must change the builder's own copy too, or a further build would bring back
        // the zero.
        EXPECT_EQ(built, b.build());
        EXPECT_EQ(PropertyContext(built).get(mapi::PidTagMessageSize).asInteger32(), 0x12345678);

        // Only a value inside the record can be replaced in place; another string would need its
        // heap item laid out again.
        EXPECT_THROW(b.setLaidOut(mapi::PidTagDisplayName, PropertyValue::string(u"S"), built), Error)
            << "a value in the heap";
        EXPECT_THROW(b.setLaidOut(mapi::PidTagContentCount, PropertyValue::integer32(1), built), Error)
            << "a property the build does not hold";
    }
}

TEST(PropertyContext, BuilderRefusesWhatAPcCannotHold)
{
    PropertyContextBuilder b;
    EXPECT_THROW(b.set(mapi::PidTagDisplayName, PropertyValue::integer32(1)), Error) << "type differs from the tag";
    // Setting the large value succeeds. The refusal comes from build, which is where the value has
    // to be given a subnode.
    b.set(mapi::PidTagBody, PropertyValue::string(std::u16string(3000, u'x')));
    try {
        b.build();
        ADD_FAILURE() << "a large value without subnode ids";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Invalid);
    }
    // Raw bytes are checked against the type when the value is made, so a wrong length doesn't get
    // as far as a builder.
    EXPECT_THROW(PropertyValue(PropertyType::Integer32, patternBytes(3)), Error);
    EXPECT_THROW(PropertyValue(PropertyType::MultipleString, patternBytes(9)), Error);
}

// libpff caches eight blocks of a node's data and holds on to a PC's records
// while it reads the values: in a heap of more pages the records are
// overwritten under it (pffinfo: "unsupported value type").
TEST(PropertyContext, HeapKeepsToTheEightPagesLibpffReads)
{
    struct Case {
        const char* name;
        std::size_t values;
        std::size_t bytes;
        // Whether some values have to go to subnodes to keep the heap within the page limit.
        bool spills;
    };
    // Two values of 3400 bytes fit a page and a third doesn't, so 16 of them fill exactly eight
    // pages, with room left for the records. 500 values of 200 bytes come to 100,000 bytes against
    // about 65,000 in eight pages, so values far below the item limit must move out as well.
    const Case cases[] = {
        {"eight pages of values stay in the heap", 16, 3400, false},
        {"twelve pages of the largest heap items", 28, kMaxHeapItem, true},
        {"a hundred kilobytes of small values", 500, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubnodeIds ids;
        PropertyContextBuilder b(ids.source());
        // Gets the same large values as b but no source of ids. It is built only where values must
        // spill, to show that the builder refuses rather than exceed the limit.
        PropertyContextBuilder withoutIds;
        for (std::size_t i = 0; i < c.values; ++i) {
            const PropertyTag tag{static_cast<PropertyId>(0x6000 + i), PropertyType::Binary};
            b.set(tag, PropertyValue::binary(patternBytes(c.bytes, static_cast<unsigned>(i))));
            withoutIds.set(tag, PropertyValue::binary(patternBytes(c.bytes, static_cast<unsigned>(i))));
        }
        b.set(mapi::PidTagContentCount, PropertyValue::integer32(7));
        const ndb::NodeContent content = b.build();
        EXPECT_LE(content.blocks.size(), kMaxPropertyContextPages);
        EXPECT_EQ(content.subnodes.empty(), !c.spills);
        EXPECT_TRUE(checkPropertyContext(content).empty());
        PropertyContext pc(content);
        ASSERT_EQ(pc.entries().size(), c.values + 1);
        // Reading doesn't depend on where a value ended up, so the same loop serves the cases with
        // and without subnodes.
        for (std::size_t i = 0; i < c.values; ++i)
            EXPECT_EQ(pc.get(static_cast<PropertyId>(0x6000 + i)).data(),
                      patternBytes(c.bytes, static_cast<unsigned>(i)));
        EXPECT_EQ(pc.get(mapi::PidTagContentCount).asInteger32(), 7);
        if (c.spills) {
            EXPECT_THROW(withoutIds.build(), Error) << "values that must leave the heap need subnode ids";
        }
    }
}

// The check knows the same bound, for files from elsewhere.
TEST(PropertyContext, CheckReportsAHeapOfMorePagesThanLibpffReads)
{
    // The heap is put together by hand, because PropertyContextBuilder would move values out
    // before the limit is passed.
    HeapBuilder heap(kClientProperties);
    // The header's place is reserved first and filled by buildBTreeAt once the records are known,
    // as their heap ids exist only after the values are allocated.
    const std::uint32_t header = heap.reserve(kBTreeHeaderSize);
    ByteWriter records;
    // Ids count upwards because a BTH needs its keys in ascending order. At two values of 3000
    // bytes a page, the ninth page is opened by about the 17th value.
    for (PropertyId id = 0x6000; heap.pageCount() <= kMaxPropertyContextPages; ++id) {
        records.u16(id);
        records.u16(static_cast<std::uint16_t>(PropertyType::Binary));
        records.u32(heap.allocate(patternBytes(3000, id)));
    }
    buildBTreeAt(heap, header, kPcKeySize, kPcDataSize, records.data());
    heap.setUserRoot(header);
    ndb::NodeContent content;
    content.blocks = heap.build();
    ASSERT_GT(content.blocks.size(), kMaxPropertyContextPages);
    // The reader must accept what the checker reports below: the page limit is a matter of getting
    // on with libpff, not of a readable PC.
    EXPECT_NO_THROW(PropertyContext{content}) << "a sound PC by the format's rules";
    const auto findings = checkPropertyContext(content);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].find("pages"), std::string::npos) << findings[0];
}

TEST(PropertyContext, DamagedPcsGiveCorruptErrors)
{
    SubnodeIds ids;
    PropertyContextBuilder b(ids.source());
    b.set(mapi::PidTagDisplayName, PropertyValue::string(u"Inbox"));
    b.set(mapi::PidTagBody, PropertyValue::string(std::u16string(4000, u'b')));
    b.set(mapi::PidTagLastModificationTime, PropertyValue::time(1));
    const ndb::NodeContent good = b.build();

    // The error may come from the constructor or from the read, so both stand inside the try. The
    // checker is then run on the same content, so reader and checker have to agree that it is
    // damaged.
    auto expectCorrupt = [](const ndb::NodeContent& bad, auto&& read) {
        try {
            PropertyContext pc(bad);
            read(pc);
            ADD_FAILURE() << "damage not detected";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Corrupt) << e.what();
        }
        EXPECT_FALSE(checkPropertyContext(bad).empty());
    };
    {
        SCOPED_TRACE("value subnode missing");
        ndb::NodeContent bad = good;
        // The body's record still names its subnode, so the damage shows when the value is
        // fetched.
        bad.subnodes.clear();
        expectCorrupt(bad, [](const PropertyContext& pc) { pc.get(mapi::PidTagBody); });
    }
    {
        SCOPED_TRACE("a table's signature");
        ndb::NodeContent bad = good;
        // Byte 3 of the first block is the heap header's client signature, which says what kind of
        // structure the heap holds. Nothing is read afterwards, so the constructor itself must
        // refuse it.
        bad.blocks[0][3] = std::byte{kClientTable};
        expectCorrupt(bad, [](const PropertyContext&) {});
    }
    {
        SCOPED_TRACE("8-byte value in a 4-byte allocation");
        ndb::NodeContent bad = good;
        // Retype the display name record (a heap HNID to 10 bytes) as PtypTime.
        Heap heap(bad);
        // The user root is the BTH header, with the heap id of the tree's root at offset 4. Three
        // records need no index level, so that root is the leaf with the records.
        ByteSpan header = heap.item(heap.userRoot());
        std::uint32_t leaf = loadU32(header.data() + 4);
        // The item's span points into the block's own bytes, so the difference of the pointers is
        // the leaf's offset in the block, through which it can be changed.
        std::size_t at = static_cast<std::size_t>(heap.item(leaf).data() - bad.blocks[0].data());
        for (std::size_t r = 0; r < 3; ++r)
            if (loadU16(bad.blocks[0].data() + at + 8 * r) == mapi::PidTagDisplayName.id)
                bad.blocks[0][at + 8 * r + 2] = std::byte{0x40};
        // Fetched by id alone, since the string tag no longer matches the retyped record.
        expectCorrupt(bad, [](const PropertyContext& pc) { pc.get(mapi::PidTagDisplayName.id); });
    }
}
