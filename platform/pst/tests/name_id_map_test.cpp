// The name-to-id map: names added, found both ways, written and read back
// with buckets that the check accepts; damaged streams refused.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/ltp_check.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/store_error.h"
#include "platform/pst/tests/ltp_test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace pst;
using namespace pst::ltp;
using pst::ltp::testing::SubnodeIds;

namespace {

// A set without a fixed index, so its GUID has to be written to the GUID stream.
const Guid kOtherSet = Guid::fromFields(0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8});

// The position in this list decides the id each name gets, and the checks below rely on the order.
// The list covers an empty string, a non-ASCII string and the number 0x8580 under two sets, which
// must stay two names.
const std::vector<PropertyName> kNames = {
    PropertyName::numeric(PSETID_Common, 0x8580), PropertyName::named(PS_PUBLIC_STRINGS, u"Keywords"),
    PropertyName::numeric(PS_MAPI, 0x0E04),       PropertyName::named(PS_INTERNET_HEADERS, u"content-class"),
    PropertyName::named(kOtherSet, u""),          PropertyName::named(kOtherSet, u"x-\u00fcnicode"),
    PropertyName::numeric(kOtherSet, 0x8580),
};

// The context ends with this function and some callers pass a temporary node, so the tests rely on
// the returned map holding nothing that points into either.
NameIdMap readBack(const ndb::NodeContent& content)
{
    PropertyContext pc(content);
    return NameIdMap(pc);
}

}  // namespace

TEST(NameIdMap, NamesAddedAreFoundBothWaysAfterARoundTrip)
{
    NameIdMap map;
    // Ids are handed out without gaps in the order of adding, starting at kFirstNamedPropertyId.
    for (std::size_t i = 0; i < kNames.size(); ++i)
        EXPECT_EQ(map.add(kNames[i]), kFirstNamedPropertyId + i);
    EXPECT_EQ(map.add(kNames[1]), kFirstNamedPropertyId + 1) << "a known name keeps its id";
    EXPECT_EQ(map.size(), kNames.size());

    ndb::NodeContent content = map.build();
    EXPECT_TRUE(checkNameIdMap(content).empty());
    NameIdMap back = readBack(content);
    ASSERT_EQ(back.size(), kNames.size());
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        SCOPED_TRACE(i);
        PropertyId id = static_cast<PropertyId>(kFirstNamedPropertyId + i);
        EXPECT_EQ(back.find(kNames[i]), id);
        ASSERT_NE(back.name(id), nullptr);
        EXPECT_EQ(*back.name(id), kNames[i]);
    }
    // The set is known and only the number is one higher, so a lookup that compared less than the
    // whole name would find something here.
    EXPECT_FALSE(back.find(PropertyName::numeric(PSETID_Common, 0x8581)).has_value());
    // Ids on both sides of the used range: the one just under the first named id, then the one
    // just after the last name.
    EXPECT_EQ(back.name(0x7FFF), nullptr);
    EXPECT_EQ(back.name(static_cast<PropertyId>(kFirstNamedPropertyId + kNames.size())), nullptr);

    // PS_MAPI and PS_PUBLIC_STRINGS have fixed indexes; the others enter the
    // GUID stream once each, in order of first use.
    PropertyContext pc(content);
    Bytes guids = pc.get(mapi::PidTagNameidStreamGuid).data();
    // The three are PSETID_Common from name 0, PS_INTERNET_HEADERS from name 3 and kOtherSet from
    // name 4. kOtherSet serves three names but is stored once, at byte 2 * 16 = 32 of 48.
    ASSERT_EQ(guids.size(), 3 * kGuidSize);
    EXPECT_TRUE(std::equal(PSETID_Common.bytes.begin(), PSETID_Common.bytes.end(), guids.begin()));
    EXPECT_TRUE(std::equal(kOtherSet.bytes.begin(), kOtherSet.bytes.end(), guids.begin() + 2 * kGuidSize));
    EXPECT_EQ(pc.get(mapi::PidTagNameidBucketCount).asInteger32(), 251);
}

TEST(NameIdMap, LargeMapsPutTheirStreamsInSubnodes)
{
    NameIdMap map;
    // Odd numbers give 1500 numeric names and even ones 1500 strings. The last character, 0x100 +
    // i, keeps the strings distinct, so no add falls back on a known name.
    for (int i = 0; i < 3000; ++i)
        map.add(i % 2 ? PropertyName::numeric(PSETID_Common, 0x8000 + static_cast<std::uint32_t>(i))
                      : PropertyName::named(PS_PUBLIC_STRINGS, u"name-" + std::u16string(i % 50, u'n') +
                                                                   static_cast<char16_t>(u'A' + i % 26) +
                                                                   static_cast<char16_t>(0x100 + i)));
    EXPECT_THROW(map.build(), Error) << "large streams need subnode ids";
    SubnodeIds ids;
    ndb::NodeContent content = map.build(ids.source());
    EXPECT_FALSE(content.subnodes.empty());
    EXPECT_TRUE(checkNameIdMap(content).empty());
    NameIdMap back = readBack(content);
    // Comparing the lists in order also compares the ids, since an id follows from the position.
    EXPECT_EQ(back.names(), map.names());
}

TEST(NameIdMap, AFullMapFindsEveryNameAtItsIdAndRefusesOneMore)
{
    // Numbers and strings of one set, and one number under many sets: names
    // that differ in a few bits only.
    NameIdMap map;
    std::vector<PropertyName> names;
    for (std::uint32_t i = 0; i < kMaxNamedProperties; ++i) {
        // The pair of i % 7 and i / 7 belongs to one i only, so no numeric name repeats. For
        // example 21 and 24 both give number 0x8503, under sets that start with 0x00062008 and
        // 0x0006200B.
        const Guid set = Guid::fromFields(0x00062008 + i % 7, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
        names.push_back(i % 3 == 0   ? PropertyName::numeric(set, 0x8500 + i / 7)
                        : i % 3 == 1 ? PropertyName::named(PS_PUBLIC_STRINGS, u"x-" + std::u16string(1 + i % 9, u'a') +
                                                                                  static_cast<char16_t>(0x100 + i))
                                     : PropertyName::numeric(PS_MAPI, i));
        ASSERT_EQ(map.add(names.back()), kFirstNamedPropertyId + i) << i;
    }
    EXPECT_THROW(map.add(PropertyName::numeric(PS_MAPI, 0x7FFFFFFF)), Error) << "all ids are taken";
    // A full map must look for the name before it refuses for lack of ids.
    EXPECT_EQ(map.add(names[1234]), kFirstNamedPropertyId + 1234) << "a known name still has its id";

    SubnodeIds ids;
    const NameIdMap back = readBack(map.build(ids.source()));
    // The cast gives both pointers one type, without which the braced list would not compile. The
    // map that was built and the one read back must agree on every id.
    for (const NameIdMap* read : {static_cast<const NameIdMap*>(&map), &back})
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(read->find(names[i]), kFirstNamedPropertyId + i) << i;
    EXPECT_FALSE(back.find(PropertyName::numeric(PS_MAPI, 0x7FFFFFFF)).has_value());
    // "x-a" is the beginning of every string added under this set but is none of them, so a match
    // on a prefix would show.
    EXPECT_FALSE(back.find(PropertyName::named(PS_PUBLIC_STRINGS, u"x-a")).has_value());
}

TEST(NameIdMap, ReadingKeepsTheMapsOtherPropertiesAndAddsAfterTheLast)
{
    NameIdMap map;
    map.add(kNames[0]);
    const ndb::NodeContent firstContent = map.build();
    PropertyContext first(firstContent);
    PropertyContextBuilder extra = PropertyContextBuilder::from(first);
    // A property that is not one of the map's streams. It has to survive being read into a map and
    // built again.
    extra.set({0x6700, PropertyType::Integer32}, PropertyValue::integer32(42));
    ndb::NodeContent withExtra = extra.build();

    NameIdMap read = readBack(withExtra);
    // The new name takes the id after the one already in the file; starting again at the first id
    // would give two names the same id.
    EXPECT_EQ(read.add(kNames[1]), kFirstNamedPropertyId + 1);
    ndb::NodeContent rebuilt = read.build();
    PropertyContext pc(rebuilt);
    EXPECT_EQ(pc.get(PropertyId{0x6700}).asInteger32(), 42);
    EXPECT_EQ(readBack(rebuilt).size(), 2u);
}

TEST(NameIdMap, DamagedStreamsAreRefusedAndMisfiledEntriesFound)
{
    NameIdMap map;
    for (const PropertyName& n : kNames)
        map.add(n);
    const ndb::NodeContent goodContent = map.build();
    PropertyContext good(goodContent);
    // Copies the good context, changes the bytes of one stream and builds a new node. The good
    // node stays as it was, so each case carries one damage only. The stream must exist, as the
    // result of find is used directly.
    auto withStream = [&](PropertyTag tag, auto&& change) {
        PropertyContextBuilder b = PropertyContextBuilder::from(good);
        Bytes data = b.find(tag.id)->data();
        change(data);
        b.set(tag, PropertyValue::binary(data));
        return b.build();
    };
    struct Damage {
        const char* what;
        ndb::NodeContent content;
    };
    // Entry records are 8 bytes long. Byte 8 starts the second record, "Keywords", and sends its
    // string offset to 240, beyond the few short strings stored. Byte 4 is the low byte of the
    // first record's GUID field: 0x7E has the string bit clear and gives index 63, with only three
    // GUIDs in the stream. A cut at 12 leaves one and a half records. In the string stream, the
    // first length goes from 16 to 0x1010, which is 4112. The GUID stream shrinks from 48 to 47
    // bytes, no multiple of 16.
    const std::vector<Damage> cases = {
        {"string offset past the string stream",
         withStream(mapi::PidTagNameidStreamEntry, [](Bytes& d) { d[8] = std::byte{0xF0}; })},
        {"wGuid past the GUID stream",
         withStream(mapi::PidTagNameidStreamEntry, [](Bytes& d) { d[4] = std::byte{0x7E}; })},
        {"entry stream cut inside a record", withStream(mapi::PidTagNameidStreamEntry, [](Bytes& d) { d.resize(12); })},
        {"string length past the stream",
         withStream(mapi::PidTagNameidStreamString, [](Bytes& d) { d[1] = std::byte{0x10}; })},
        {"GUID stream cut", withStream(mapi::PidTagNameidStreamGuid, [](Bytes& d) { d.pop_back(); })},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        PropertyContext pc(d.content);
        try {
            NameIdMap bad(pc);
            ADD_FAILURE() << "damage not detected";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Corrupt) << e.what();
        }
        // The check has to report the same damage as findings, where the map's constructor throws.
        EXPECT_FALSE(checkNameIdMap(d.content).empty());
    }

    // An entry filed under the wrong bucket.
    PropertyContextBuilder b = PropertyContextBuilder::from(good);
    // Zero stands for "none found yet", so the loop keeps the first bucket listed.
    PropertyId from = 0;
    for (const PropertyContext::Entry& e : good.entries())
        if (e.tag.id >= mapi::kNameidBucketBase && !from)
            from = e.tag.id;
    // Copied before the remove, which takes the value out of the builder.
    PropertyValue moved = *b.find(from);
    b.remove(from);
    // Any other bucket will do: the first one, or the second when the entries come from the first.
    PropertyId to = from == mapi::kNameidBucketBase ? mapi::kNameidBucketBase + 1 : mapi::kNameidBucketBase;
    // The target bucket may already have entries. They are kept and the moved ones appended, so
    // the misfiled entries are the only damage.
    Bytes merged = b.find(to) ? b.find(to)->data() : Bytes{};
    merged.insert(merged.end(), moved.data().begin(), moved.data().end());
    b.set({to, PropertyType::Binary}, PropertyValue::binary(merged));
    auto findings = checkNameIdMap(b.build());
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(findings[0].find("belongs in bucket"), std::string::npos) << findings[0];
}

namespace {

// Every property of a map's context but its bucket count, by tag.
std::map<std::uint32_t, Bytes> streamsOf(const ndb::NodeContent& content)
{
    PropertyContext pc(content);
    std::map<std::uint32_t, Bytes> streams;
    for (const auto& tag : pc.tags())
        if (tag != mapi::PidTagNameidBucketCount)
            streams[tag.value()] = pc.get(tag).data();
    return streams;
}

}  // namespace

TEST(NameIdMap, BuildingAgainAfterAddsWritesWhatOneBuildOfAllNamesWrites)
{
    // A store builds its map at every commit that added names; each build
    // must hold the names of all earlier ones, however they were grouped.
    // The last rounds bring a new property set and a map read back midway.
    const Guid lateSet = Guid::fromFields(0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10});
    struct Round {
        std::vector<PropertyName> added;
        bool readBackFirst = false;
    };
    std::vector<Round> rounds = {
        {{kNames[0], kNames[1]}},
        {{}},
        {{kNames[2], kNames[3], kNames[4]}},
        {{kNames[5], kNames[6]}, true},
        {{PropertyName::named(lateSet, u"late"), PropertyName::numeric(lateSet, 7)}},
        {{PropertyName::named(kOtherSet, u"after reading")}, true},
    };
    // Odd numbers go to round 2 and even ones to round 4, 600 names each, so one large round comes
    // before the first reading back and one after it. Number 1 becomes 0x9001 in round 2, and
    // number 3 a "bulk-" string there.
    for (int i = 0; i < 1200; ++i)
        rounds[i % 2 ? 2 : 4].added.push_back(
            i % 3 ? PropertyName::numeric(kOtherSet, 0x9000 + static_cast<std::uint32_t>(i))
                  : PropertyName::named(PS_PUBLIC_STRINGS,
                                        u"bulk-" + std::u16string(i % 7, u'x') + static_cast<char16_t>(0x100 + i)));

    NameIdMap map;
    std::vector<PropertyName> all;
    SubnodeIds ids;
    // Building the empty map first means that even round 0 adds to a map that was built before.
    ndb::NodeContent last = map.build(ids.source());
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        // From here the map knows only what the last build wrote, so anything lost there is
        // missing from later rounds.
        if (rounds[r].readBackFirst)
            map = readBack(last);
        for (const PropertyName& name : rounds[r].added) {
            map.add(name);
            all.push_back(name);
        }
        last = map.build(ids.source());
        NameIdMap once;
        for (const PropertyName& name : all)
            once.add(name);
        // The two builds draw their subnode ids from one source, so the nodes themselves can
        // differ. The comparison is therefore of the stream bytes.
        EXPECT_EQ(streamsOf(last), streamsOf(once.build(ids.source())));
        EXPECT_TRUE(checkNameIdMap(last).empty());
        // This holds only while the names of all rounds are distinct: the map keeps a repeated
        // name once, but the list would have it twice.
        EXPECT_EQ(readBack(last).names(), all);
    }
}
