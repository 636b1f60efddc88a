// Table contexts: tables in the heap and in data trees built and read back,
// cells of every width, in the heap and in subnodes, row changes, Outlook's
// column layout, and damaged tables refused.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/ltp_check.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/table_context.h"
#include "platform/pst/ltp/table_context_builder.h"
#include "platform/pst/ndb/write_transaction.h"
#include "platform/pst/store_error.h"
#include "platform/pst/tests/ltp_test_support.h"
#include "platform/pst/tests/ndb_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace pst;
using namespace pst::ltp;
using pst::ltp::testing::patternBytes;
using pst::ltp::testing::SubnodeIds;

namespace {

const std::vector<PropertyTag> kColumns = {mapi::PidTagDisplayName,
                                           mapi::PidTagContentCount,
                                           mapi::PidTagSubfolders,
                                           mapi::PidTagReplChangenum,
                                           PropertyTag{0x0017, PropertyType::Integer16},
                                           mapi::PidTagRecordKey,
                                           mapi::PidTagLastModificationTime};

// Row i: a name (absent on every 5th row, empty on every 7th), counts, a flag,
// and on every 100th row a record key too large for the heap.
void fillRow(TableContextBuilder& b, std::uint32_t id, std::size_t i)
{
    b.addRow(id);
    b.setCell(id, mapi::PidTagLtpRowVer, PropertyValue::integer32(static_cast<std::int32_t>(1000 + i)));
    if (i % 5 != 0)
        b.setCell(id, mapi::PidTagDisplayName,
                  PropertyValue::string(i % 7 == 0 ? std::u16string() : u"Row " + std::u16string(i % 13, u'x')));
    b.setCell(id, mapi::PidTagContentCount, PropertyValue::integer32(static_cast<std::int32_t>(i)));
    b.setCell(id, mapi::PidTagSubfolders, PropertyValue::boolean(i % 2 == 0));
    b.setCell(id, mapi::PidTagReplChangenum, PropertyValue::integer64(static_cast<std::int64_t>(i) << 33));
    b.setCell(id, PropertyTag{0x0017, PropertyType::Integer16}, PropertyValue::integer16(static_cast<std::int16_t>(i)));
    if (i % 100 == 3)
        b.setCell(id, mapi::PidTagRecordKey,
                  PropertyValue::binary(patternBytes(kMaxHeapItem + 100, static_cast<unsigned>(i))));
    else if (i % 3 == 0)
        b.setCell(id, mapi::PidTagRecordKey, PropertyValue::binary(patternBytes(16, static_cast<unsigned>(i))));
}

// A changed row has another name and a modification time.
void expectRow(const TableContext& tc, std::uint32_t id, std::size_t i, bool changed = false)
{
    SCOPED_TRACE("row " + std::to_string(i));
    auto index = tc.rowIndex(id);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(tc.rowId(*index), id);
    EXPECT_EQ(tc.cell(*index, mapi::PidTagLtpRowVer)->asInteger32(), static_cast<std::int32_t>(1000 + i));
    auto name = tc.cell(*index, mapi::PidTagDisplayName);
    if (changed)
        EXPECT_EQ(name->asString(), u"changed " + std::u16string(i % 2000, u'c'));
    else if (i % 5 == 0)
        EXPECT_FALSE(name.has_value());
    else
        EXPECT_EQ(name->asString(), i % 7 == 0 ? std::u16string() : u"Row " + std::u16string(i % 13, u'x'));
    EXPECT_EQ(tc.cell(*index, mapi::PidTagContentCount)->asInteger32(), static_cast<std::int32_t>(i));
    EXPECT_EQ(tc.cell(*index, mapi::PidTagSubfolders)->asBoolean(), i % 2 == 0);
    EXPECT_EQ(tc.cell(*index, mapi::PidTagReplChangenum)->asInteger64(), static_cast<std::int64_t>(i) << 33);
    EXPECT_EQ(tc.cell(*index, PropertyTag{0x0017, PropertyType::Integer16})->asInteger16(),
              static_cast<std::int16_t>(i));
    auto key = tc.cell(*index, mapi::PidTagRecordKey);
    if (i % 100 == 3)
        EXPECT_EQ(key->data(), patternBytes(kMaxHeapItem + 100, static_cast<unsigned>(i)));
    else if (i % 3 == 0)
        EXPECT_EQ(key->data(), patternBytes(16, static_cast<unsigned>(i)));
    else
        EXPECT_FALSE(key.has_value());
    if (changed)
        EXPECT_EQ(tc.cell(*index, mapi::PidTagLastModificationTime)->asTime(), static_cast<std::uint64_t>(i) + 7);
    else
        EXPECT_FALSE(tc.cell(*index, mapi::PidTagLastModificationTime).has_value());
}

// 4-byte row id, version, name, count and record key cells, two 8-byte ones,
// a 2-byte and a 1-byte cell and 9 existence bits.
constexpr std::size_t kRowSize = 41;

struct TableCase {
    const char* name;
    std::size_t rows;
    bool matrixInHeap;
};

class TableRoundTrip : public ::testing::TestWithParam<TableCase> {};

// Row ids that are not in row order, so that the row index must sort them.
std::uint32_t idOf(std::size_t i)
{
    return static_cast<std::uint32_t>(((i * 7919) % 100003) * 32 + 4);
}

}  // namespace

TEST_P(TableRoundTrip, EveryCellReadsBack)
{
    const TableCase& c = GetParam();
    SubnodeIds ids;
    TableContextBuilder b(kColumns, ids.source());
    for (std::size_t i = 0; i < c.rows; ++i)
        fillRow(b, idOf(i), i);
    ndb::NodeContent content = b.build();
    EXPECT_TRUE(checkTableContext(content).empty());
    EXPECT_TRUE(checkFillLevels(content).empty());

    TableContext tc(content);
    ASSERT_EQ(tc.rowCount(), c.rows);
    EXPECT_EQ(tc.columns().size(), kColumns.size() + 2) << "row id and version added";
    EXPECT_EQ(tc.rowSize(), kRowSize);
    EXPECT_EQ(tc.rowsHnid() != 0 && isHeapId(tc.rowsHnid()), c.matrixInHeap);
    for (std::size_t i = 0; i < c.rows; ++i)
        expectRow(tc, idOf(i), i);
    if (!c.matrixInHeap && c.rows > 0) {
        // Whole rows per block; every block but the last a full one.
        const ndb::NodeContent& rows = content.subnodes.at(tc.rowsHnid());
        std::size_t perBlock = kHeapPageSize / tc.rowSize();
        EXPECT_EQ(rows.blocks.size(), (c.rows + perBlock - 1) / perBlock);
        for (std::size_t i = 0; i + 1 < rows.blocks.size(); ++i)
            EXPECT_EQ(rows.blocks[i].size(), kHeapPageSize);
        EXPECT_EQ(rows.blocks.back().size(), (c.rows - perBlock * (rows.blocks.size() - 1)) * tc.rowSize());
    }

    // The last build of a builder done with gives the same bytes; a table
    // laid out in its heap in stages, as its rows came, holds the same cells.
    SubnodeIds spentIds;
    TableContextBuilder spent(kColumns, spentIds.source());
    SubnodeIds stagedIds;
    TableContextBuilder staged(kColumns, stagedIds.source());
    for (std::size_t i = 0; i < c.rows; ++i) {
        fillRow(spent, idOf(i), i);
        fillRow(staged, idOf(i), i);
        if (i % 700 == 699)
            staged.layOut();
    }
    EXPECT_TRUE(std::move(spent).build() == content);
    const ndb::NodeContent stagedContent = std::move(staged).build();
    EXPECT_TRUE(checkTableContext(stagedContent).empty());
    EXPECT_TRUE(checkFillLevels(stagedContent).empty());
    TableContext stagedTable(stagedContent);
    ASSERT_EQ(stagedTable.rowCount(), c.rows);
    for (std::size_t i = 0; i < c.rows; ++i)
        expectRow(stagedTable, idOf(i), i);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TableRoundTrip,
                         ::testing::Values(TableCase{"empty", 0, false}, TableCase{"one row", 1, true},
                                           TableCase{"matrix filling one heap item", kMaxHeapItem / kRowSize, true},
                                           TableCase{"matrix one row past the heap", kMaxHeapItem / kRowSize + 1,
                                                     false},
                                           TableCase{"matrix of many blocks and a multipage heap", 5000, false}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST(TableContext, LaysColumnsOutAsOutlookDoes)
{
    // The hierarchy table of Outlook's root folder: cells by size in the
    // order given, existence bits in that order, row id and version first.
    TableContextBuilder b({mapi::PidTagDisplayName, mapi::PidTagContentCount, mapi::PidTagContentUnreadCount,
                           mapi::PidTagSubfolders, mapi::PidTagReplItemid, mapi::PidTagReplChangenum,
                           mapi::PidTagReplVersionhistory, mapi::PidTagReplFlags, mapi::PidTagContainerClass,
                           PropertyTag{0x6635, PropertyType::Integer32}, PropertyTag{0x6636, PropertyType::Integer32}});
    EXPECT_EQ(b.rowSize(), 0x37u);
    struct Expected {
        PropertyTag tag;
        std::uint16_t offset;
        std::uint8_t bit;
    };
    for (Expected e : {Expected{mapi::PidTagLtpRowId, 0x00, 0}, Expected{mapi::PidTagLtpRowVer, 0x04, 1},
                       Expected{mapi::PidTagDisplayName, 0x08, 2}, Expected{mapi::PidTagSubfolders, 0x34, 5},
                       Expected{mapi::PidTagReplChangenum, 0x18, 7}, Expected{mapi::PidTagContainerClass, 0x28, 10}}) {
        SCOPED_TRACE(std::to_string(e.tag.value()));
        auto it = std::find_if(b.columns().begin(), b.columns().end(),
                               [&](const ColumnDescriptor& c) { return c.tag == e.tag; });
        ASSERT_NE(it, b.columns().end());
        EXPECT_EQ(it->offset, e.offset);
        EXPECT_EQ(it->bit, e.bit);
    }
    EXPECT_TRUE(std::is_sorted(b.columns().begin(), b.columns().end(),
                               [](const ColumnDescriptor& x, const ColumnDescriptor& y) { return x.tag < y.tag; }));
}

TEST(TableContext, RowsAddedChangedAndRemovedThroughABuilderMadeFromATable)
{
    SubnodeIds ids;
    TableContextBuilder first(kColumns, ids.source());
    for (std::size_t i = 0; i < 300; ++i)
        fillRow(first, idOf(i), i);
    ndb::NodeContent original = first.build();
    TableContext tc(original);
    std::uint32_t matrixNid = tc.rowsHnid();

    TableContextBuilder b = TableContextBuilder::from(tc, ids.source());
    EXPECT_EQ(b.columns(), tc.columns());
    EXPECT_TRUE(b.removeRow(idOf(10)));
    EXPECT_FALSE(b.removeRow(idOf(10)));
    EXPECT_THROW(b.addRow(idOf(11)), Error) << "row id taken";
    b.setCell(idOf(12), mapi::PidTagDisplayName, PropertyValue::string(u"renamed"));
    b.clearCell(idOf(13), mapi::PidTagContentCount);
    fillRow(b, idOf(300), 300);
    ndb::NodeContent changed = b.build();
    EXPECT_TRUE(checkTableContext(changed).empty());

    TableContext after(changed);
    EXPECT_EQ(after.rowCount(), 300u);
    EXPECT_EQ(after.rowsHnid(), matrixNid) << "the row matrix keeps its subnode";
    EXPECT_FALSE(after.rowIndex(idOf(10)).has_value());
    EXPECT_EQ(after.cell(*after.rowIndex(idOf(12)), mapi::PidTagDisplayName)->asString(), u"renamed");
    EXPECT_FALSE(after.cell(*after.rowIndex(idOf(13)), mapi::PidTagContentCount).has_value());
    for (std::size_t i : {0u, 3u, 14u, 203u, 299u, 300u})
        expectRow(after, idOf(i), i);
}

TEST(TableContext, BuilderRefusesCellsTheTableCannotHold)
{
    TableContextBuilder b(kColumns);
    b.addRow(7);
    EXPECT_THROW(b.setCell(8, mapi::PidTagContentCount, PropertyValue::integer32(1)), Error) << "no such row";
    EXPECT_THROW(b.setCell(7, mapi::PidTagMessageClass, PropertyValue::string(u"x")), Error) << "no such column";
    EXPECT_THROW(b.setCell(7, mapi::PidTagContentCount, PropertyValue::integer16(1)), Error) << "wrong type";
    EXPECT_THROW(
        TableContextBuilder::withLayout({{mapi::PidTagLtpRowId, 0, 4, 0}, {mapi::PidTagContentCount, 2, 4, 1}}), Error)
        << "overlapping cells";
    EXPECT_THROW(
        TableContextBuilder::withLayout({{mapi::PidTagLtpRowId, 0, 4, 0}, {mapi::PidTagContentCount, 4, 4, 0}}), Error)
        << "shared existence bit";
}

TEST(TableContext, DamagedTablesGiveCorruptErrors)
{
    SubnodeIds ids;
    TableContextBuilder b(kColumns, ids.source());
    for (std::size_t i = 0; i < 200; ++i)
        fillRow(b, idOf(i), i);
    const ndb::NodeContent good = b.build();
    const TableContext goodTc(good);
    // TCINFO sits in the first page; find it and its fields there.
    const std::size_t info = static_cast<std::size_t>(goodTc.heap().item(goodTc.heap().userRoot()).data() -
                                                      good.blocks[0].data());

    struct Damage {
        const char* what;
        std::function<void(ndb::NodeContent&)> apply;
        bool onRead;  // detected when the cells are read rather than when the table is opened
    };
    const std::vector<Damage> cases = {
        {"bType", [&](ndb::NodeContent& c) { c.blocks[0][info] = std::byte{0xBC}; }, false},
        {"cCols past TCINFO", [&](ndb::NodeContent& c) { c.blocks[0][info + 1] = std::byte{0xF0}; }, false},
        {"rgib out of order", [&](ndb::NodeContent& c) { c.blocks[0][info + 4] = std::byte{0x01}; }, false},
        {"cell past the row", [&](ndb::NodeContent& c) { c.blocks[0][info + 22 + 4] = std::byte{0x60}; }, false},
        {"cbData of 3", [&](ndb::NodeContent& c) { c.blocks[0][info + 22 + 6] = std::byte{3}; }, false},
        {"iBit past the bitmap", [&](ndb::NodeContent& c) { c.blocks[0][info + 22 + 7] = std::byte{0x40}; }, false},
        {"row matrix subnode missing", [&](ndb::NodeContent& c) { c.subnodes.erase(goodTc.rowsHnid()); }, false},
        {"row matrix cut short", [&](ndb::NodeContent& c) { c.subnodes.at(goodTc.rowsHnid()).blocks.back().resize(3); },
         false},
        {"cell subnode missing",
         [&](ndb::NodeContent& c) {
             for (auto it = c.subnodes.begin(); it != c.subnodes.end();)
                 it = it->first == goodTc.rowsHnid() ? std::next(it) : c.subnodes.erase(it);
         },
         true},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        ndb::NodeContent bad = good;
        d.apply(bad);
        try {
            TableContext tc(bad);
            EXPECT_TRUE(d.onRead) << "damage not detected on open";
            for (std::size_t r = 0; r < tc.rowCount(); ++r)
                for (const ColumnDescriptor& col : tc.columns())
                    tc.cell(r, col);
            ADD_FAILURE() << "damage not detected";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Corrupt) << e.what();
        }
        EXPECT_FALSE(checkTableContext(bad).empty());
    }
}

TEST(TableContext, CheckFindsRowIndexAndRowsThatDisagree)
{
    TableContextBuilder b(kColumns);
    for (std::uint32_t id : {0x24u, 0x44u, 0x64u})
        b.addRow(id);
    ndb::NodeContent content = b.build();
    TableContext tc(content);
    // Give the second row the first row's id: the index now points at a row
    // that carries another id.
    std::size_t rows = static_cast<std::size_t>(tc.heap().item(tc.rowsHnid()).data() - content.blocks[0].data());
    content.blocks[0][rows + tc.rowSize()] = std::byte{0x24};
    auto findings = checkTableContext(content);
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(findings[0].find("row id"), std::string::npos) << findings[0];
}

// One builder through many commits of a node database, as a folder's
// contents table is filled: rows appended with rising ids reuse the blocks of
// the commit before, so a commit writes what was added and not the table; a
// changed old row, a removal or a row id below the others must still leave
// every row right, the block references counted and the heap consistent.
// Both ways of keeping the committed heap pages: in memory, and on disk,
// read back through the node database when a cell of theirs is needed (the
// store's way, so that a folder of a million rows does not sit in memory).
class TableGrownOverCommits : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(PagesKept, TableGrownOverCommits, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "on_disk" : "in_memory"; });

TEST_P(TableGrownOverCommits, ReusesItsUnchangedBlocks)
{
    const bool onDisk = GetParam();
    struct Step {
        const char* what;
        std::size_t append;               // rows with ids above all others
        std::vector<std::size_t> change;  // rows given another name and a time
        std::optional<std::size_t> remove;
        bool lowId = false;         // one row with an id below all others
        std::size_t mostNewBlocks;  // of all data blocks in the node's trees
    };
    const std::vector<Step> steps = {
        {"first commit", 3000, {}, {}, false, 1000},        {"a few rows appended", 5, {}, {}, false, 8},
        {"many rows appended", 400, {}, {}, false, 20},     {"one row appended", 1, {}, {}, false, 8},
        {"old rows changed", 2, {10, 2500}, {}, false, 12}, {"a row removed", 3, {}, 20, false, 1000},
        {"after the relayout", 2, {}, {}, false, 8},        {"a row with a lower id", 0, {}, {}, true, 1000},
        {"appended again", 4, {30}, {}, false, 10},
    };
    ndb::MemoryFile file;
    auto tx = ndb::WriteTransaction::create(file);
    SubnodeIds ids;
    TableContextBuilder b(kColumns, ids.source());
    const ndb::NodeId nid{0x2000 | static_cast<std::uint32_t>(ndb::NodeType::ContentsTable)};
    std::map<std::uint32_t, std::size_t> rows;  // id -> i
    std::set<std::uint32_t> changed;
    std::set<std::uint64_t> previous;
    std::size_t next = 0;
    std::uint32_t nextId = 0x40000;
    std::size_t reads = 0;  // of heap pages, when they are on disk
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (std::size_t n = 0; n < step.append; ++n, ++next, nextId += 32) {
            fillRow(b, nextId, next);
            rows[nextId] = next;
        }
        if (step.lowId) {
            fillRow(b, 0x24, next);
            rows[0x24] = next++;
        }
        for (std::size_t i : step.change) {
            std::uint32_t id = std::next(rows.begin(), static_cast<std::ptrdiff_t>(i))->first;
            std::size_t r = rows[id];
            b.setCell(id, mapi::PidTagDisplayName, PropertyValue::string(u"changed " + std::u16string(r % 2000, u'c')));
            b.setCell(id, mapi::PidTagLastModificationTime, PropertyValue::time(static_cast<std::uint64_t>(r) + 7));
            changed.insert(id);
        }
        if (step.remove) {
            auto it = std::next(rows.begin(), static_cast<std::ptrdiff_t>(*step.remove));
            ASSERT_TRUE(b.removeRow(it->first));
            changed.erase(it->first);
            rows.erase(it);
        }
        ndb::WrittenBlocks written = tx->putNode(nid, ndb::NodeId{}, b.build());
        if (onDisk && step.change.empty() && !step.remove && !step.lowId && !previous.empty()) {
            // The first page (fill levels, table info) and the pages of the row index's last leaf and nodes.
            EXPECT_LE(reads, 4u) << "pages read back to append rows, of " << previous.size();
        }
        if (onDisk)
            b.written(written, [&](ndb::BlockId bid) {
                ++reads;
                return tx->readBlock(bid);
            });
        else
            b.written(written);
        tx->commit();
        // Cells of old rows, their pages read back when on disk: the first
        // row and the last changed one.
        for (std::uint32_t id : {rows.begin()->first, changed.empty() ? rows.begin()->first : *changed.rbegin()}) {
            const std::size_t i = rows[id];
            EXPECT_EQ(b.cell(id, mapi::PidTagContentCount)->asInteger32(), static_cast<std::int32_t>(i));
            if (changed.count(id)) {
                EXPECT_EQ(b.cell(id, mapi::PidTagDisplayName)->asString(),
                          u"changed " + std::u16string(i % 2000, u'c'));
            }
        }
        reads = 0;

        std::set<std::uint64_t> now;
        for (const ndb::PlacedBlock& b : written.data)
            now.insert(b.bid.value);
        for (const auto& [sub, blocks] : written.subnodes)
            for (const ndb::PlacedBlock& b : blocks)
                now.insert(b.bid.value);
        std::size_t fresh = 0;
        for (std::uint64_t bid : now)
            fresh += previous.count(bid) == 0;
        EXPECT_LE(fresh, step.mostNewBlocks) << "of " << now.size() << " blocks";
        previous = now;

        ndb::NodeContent content = tx->readNode(nid);
        EXPECT_EQ(checkTableContext(content), std::vector<std::string>{});
        EXPECT_EQ(checkFillLevels(content), std::vector<std::string>{});
        TableContext tc(content);
        ASSERT_EQ(tc.rowCount(), rows.size());
        for (const auto& [id, i] : rows)
            expectRow(tc, id, i, changed.count(id) != 0);
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_EQ(ndb_test::pstcheckFindings(file.data()), "");
}
