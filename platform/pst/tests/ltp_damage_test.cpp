// Hostile input: property contexts, table contexts and name-to-id maps with
// random bytes changed or cut off must give pst::Error or findings, never a
// crash, a hang or another exception (run under AddressSanitizer).

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/ltp_check.h"
#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context_builder.h"
#include "platform/pst/store_error.h"
#include "platform/pst/tests/ltp_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace pst;
using namespace pst::ltp;
using pst::ltp::testing::patternBytes;
using pst::ltp::testing::SubnodeIds;

namespace {

// A property context with fixed-size, string and multi-valued properties, so that damage can hit
// each kind of encoding.
ndb::NodeContent samplePc()
{
    SubnodeIds ids;
    PropertyContextBuilder b(ids.source());
    b.set(mapi::PidTagDisplayName, PropertyValue::string(u"Inbox"));
    b.set(mapi::PidTagContentCount, PropertyValue::integer32(5));
    b.set(mapi::PidTagLastModificationTime, PropertyValue::time(7));
    b.set(PropertyTag{0x6009, PropertyType::MultipleString}, PropertyValue::multipleString({u"a", u"bc"}));
    // 2500 UTF-16 units take 5000 bytes, more than a heap item can hold, so the value goes to a
    // subnode that the test can cut short.
    b.set(mapi::PidTagBody, PropertyValue::string(std::u16string(2500, u'b')));
    return b.build();
}

ndb::NodeContent sampleTc(std::size_t rows)
{
    SubnodeIds ids;
    TableContextBuilder b(
        {mapi::PidTagDisplayName, mapi::PidTagContentCount, mapi::PidTagSubfolders, mapi::PidTagReplChangenum},
        ids.source());
    for (std::uint32_t i = 0; i < rows; ++i) {
        // Row ids have the form of NIDs, with the index above five type bits: i = 0 gives 2, i = 1
        // gives 34. They must differ from row to row. Two of the four columns get no value, so
        // rows with missing cells are covered as well.
        b.addRow(i * 32 + 2);
        b.setCell(i * 32 + 2, mapi::PidTagDisplayName, PropertyValue::string(u"Folder"));
        b.setCell(i * 32 + 2, mapi::PidTagReplChangenum, PropertyValue::integer64(i));
    }
    return b.build();
}

ndb::NodeContent sampleMap()
{
    NameIdMap map;
    map.add(PropertyName::named(PS_PUBLIC_STRINGS, u"Keywords"));
    map.add(PropertyName::numeric(PSETID_Common, 0x8580));
    map.add(PropertyName::named(PS_INTERNET_HEADERS, u"x-custom"));
    return map.build();
}

// Reads everything a caller could read; only pst::Error may escape.
void readAll(const ndb::NodeContent& c)
{
    // The two attempts are separate so that a node refused as a property context is still read as
    // a table. Other exception types pass through to the caller's assertion.
    try {
        PropertyContext pc(c);
        for (const PropertyContext::Entry& e : pc.entries())
            pc.find(e.tag.id);
        NameIdMap map(pc);
        map.build();
    } catch (const Error&) {
    }
    try {
        TableContext tc(c);
        for (std::size_t r = 0; r < tc.rowCount(); ++r) {
            tc.rowId(r);
            for (const ColumnDescriptor& col : tc.columns())
                tc.cell(r, col);
        }
        // Rebuilding from the damaged table takes its values through the builder too.
        SubnodeIds ids;
        TableContextBuilder::from(tc, ids.source()).build();
    } catch (const Error&) {
    }
}

}  // namespace

TEST(LtpDamage, RandomlyDamagedNodesNeverCrash)
{
    const std::vector<std::pair<const char*, ndb::NodeContent>> samples = {{"PC", samplePc()},
                                                                           {"TC in the heap", sampleTc(20)},
                                                                           {"TC in a subnode", sampleTc(400)},
                                                                           {"name map", sampleMap()}};
    // The fixed seed makes each run repeat the same damage. The samples share one generator, so
    // adding, removing or reordering them changes the damage done to those that follow.
    std::mt19937 random(20261216);
    for (const auto& [name, good] : samples) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 500; ++round) {
            // Each round starts from a fresh copy, so damage does not add up over the rounds.
            ndb::NodeContent bad = good;
            // Flip one to four bytes of the first page, sometimes cut a page
            // or a subnode short.
            Bytes& page = bad.blocks[random() % bad.blocks.size()];
            // The page can be any block of the node. XOR with a value from 1 to 255 changes the
            // byte each time, though two hits on the same byte may cancel out.
            for (int k = 0, n = 1 + static_cast<int>(random() % 4); k < n; ++k)
                page[random() % page.size()] ^= static_cast<std::byte>(1 + random() % 255);
            if (round % 5 == 0)
                page.resize(random() % page.size());
            if (round % 7 == 0 && !bad.subnodes.empty()) {
                Bytes& sub = bad.subnodes.begin()->second.blocks.back();
                // The + 1 keeps the divisor above zero for an empty block and lets the full length
                // come up as well.
                sub.resize(random() % (sub.size() + 1));
            }
            // readAll swallows pst::Error, but the checkers below may not throw even that: they
            // have to return damage as findings.
            ASSERT_NO_THROW(readAll(bad)) << "round " << round;
            ASSERT_NO_THROW(checkPropertyContext(bad));
            ASSERT_NO_THROW(checkTableContext(bad));
            ASSERT_NO_THROW(checkHeap(bad));
            ASSERT_NO_THROW(checkNameIdMap(bad));
            ASSERT_NO_THROW(checkFillLevels(bad));
        }
    }
}
