// Checks of the node database: header, page and block trailers, B-tree order
// and index keys, reference counts, the allocation maps and the id counters.

#include "tools/pstcheck/check_registry.h"

#include "platform/pst/ndb/allocation_map.h"
#include "platform/pst/ndb/block.h"
#include "platform/pst/ndb/page_trailer.h"

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <set>

using namespace pst;
using namespace pst::ndb;

namespace pstcheck {

namespace {

// Walks both B-trees once into a Scan and holds the header, the blocks, the reference counts, the
// allocation maps and the id counters against it. TreeWalker collects pages, blocks and nodes, and
// scanTrees adds the file range of every block. The first check that needs the Scan triggers the
// walk, and later ones reuse it. The block check must run before the reference count check,
// because it fills the map of references that the latter compares with cRef. Faults met during the
// walk wait in the Scan until the B-tree check reports them.
struct Range {
    std::uint64_t offset;
    std::uint64_t size;
    std::string what;
};

// What one walk over both B-trees finds; the checks share it.
struct Scan {
    std::vector<Range> used;                   // B-tree pages and blocks
    std::map<std::uint64_t, BbtEntry> blocks;  // by BID key
    std::vector<NbtEntry> nodes;
    std::vector<std::uint64_t> pageBids;
    std::vector<std::string> findings;  // of the walk itself, reported by the B-tree check
};

std::string at(std::uint64_t offset)
{
    return " at " + hex(offset);
}

// Walks one tree depth first and appends to a Scan it does not own. The set of seen offsets is
// never cleared, so a walker is good for one run.
class TreeWalker {
public:
    TreeWalker(const NodeDatabase& db, PageType tree, Scan& scan) : m_db(db), m_tree(tree), m_scan(scan) {}

    void run()
    {
        const Root& root = m_db.header().root;
        // The root page has no parent, so nothing is known of its level (-1) and its keys have no
        // bounds. Every page below gets all three from its parent.
        visit(m_tree == PageType::Bbt ? root.bbt : root.nbt, -1, std::nullopt, std::nullopt);
    }

private:
    std::string name() const { return m_tree == PageType::Bbt ? "BBT" : "NBT"; }

    // [low, high): the keys the page may hold, from its parent's entries.
    void visit(const BlockRef& ref, int level, std::optional<std::uint64_t> low, std::optional<std::uint64_t> high)
    {
        std::string where = name() + " page " + hex(ref.bid.value) + at(ref.offset);
        // Noted before the page is read, so a child that points back to a page above it ends here
        // instead of being walked again.
        if (!m_seen.insert(ref.offset).second) {
            m_scan.findings.push_back(where + ": reached twice (a loop or a shared page)");
            return;
        }
        BTreePage page;
        try {
            // A page that cannot be read takes everything below it out of the Scan. The blocks
            // listed there are then unknown to the later checks, which may report references to
            // them.
            page = BTreeReader(m_db.file(), m_db.format(), m_tree, ref).readPage(ref, level);
        } catch (const Error& e) {
            m_scan.findings.push_back(e.what());
            return;
        }
        m_scan.used.push_back({ref.offset, kPageSize, where});
        m_scan.pageBids.push_back(ref.bid.value);
        if (ref.offset % kPageSize != 0)
            m_scan.findings.push_back(where + ": not 512-aligned");
        for (std::size_t i = 0; i < page.count(); ++i) {
            std::uint64_t key = page.keyAt(i);
            // Equal keys are a fault too: the order is strictly ascending.
            if (i > 0 && key <= page.keyAt(i - 1))
                m_scan.findings.push_back(where + ": key " + hex(key) + " does not follow " + hex(page.keyAt(i - 1)));
            // The upper bound is exclusive. In a page given 0x40 to 0x80, key 0x40 is in range,
            // while 0x80 belongs to the next page.
            if ((low && key < *low) || (high && key >= *high))
                m_scan.findings.push_back(where + ": key " + hex(key) + " is outside the range its parent gives");
        }
        // Being in range is not enough for the first key: it must equal the key by which the
        // parent lists this page. The root has no such key and is exempt.
        if (low && page.count() > 0 && page.keyAt(0) != *low)
            m_scan.findings.push_back(where + ": first key " + hex(page.keyAt(0)) + " differs from its index key " +
                                      hex(*low));
        // On a duplicate, emplace keeps the first entry, and the later checks see that one only.
        for (const BbtEntry& e : page.blocks)
            if (!m_scan.blocks.emplace(e.ref.bid.key(), e).second)
                m_scan.findings.push_back(where + ": block " + hex(e.ref.bid.value) + " is listed twice");
        m_scan.nodes.insert(m_scan.nodes.end(), page.nodes.begin(), page.nodes.end());
        if (page.level > 0 && page.index.empty())
            m_scan.findings.push_back(where + ": index page without entries");
        for (std::size_t i = 0; i < page.index.size(); ++i) {
            // A child's range ends where its next sibling begins, and the last child inherits this
            // page's own bound. Index keys 0x10 and 0x40 under a bound of 0x90 give 0x10 to 0x40
            // and 0x40 to 0x90.
            std::optional<std::uint64_t> next = i + 1 < page.index.size() ? page.index[i + 1].key : high;
            visit(page.index[i].child, page.level - 1, page.index[i].key, next);
        }
    }

    const NodeDatabase& m_db;
    PageType m_tree;
    Scan& m_scan;
    std::set<std::uint64_t> m_seen;
};

Scan scanTrees(const NodeDatabase& db)
{
    Scan scan;
    TreeWalker(db, PageType::Bbt, scan).run();
    TreeWalker(db, PageType::Nbt, scan).run();
    const Geometry& g = Geometry::of(db.format());
    // Taken from the map after the walk, so a block listed twice adds one range and does not
    // overlap itself. The range covers padding and trailer: 100 bytes of data with a 16-byte
    // trailer take 128 bytes of file.
    for (const auto& [key, e] : scan.blocks)
        scan.used.push_back({e.ref.offset, blockSize(e.cb, g.blockTrailerSize), "block " + hex(e.ref.bid.value)});
    return scan;
}

void checkHeader(CheckContext& ctx)
{
    const Header& h = ctx.db().header();
    const Bytes& raw = h.raw;
    // The sentinel byte stands at a different offset in each of the two header layouts.
    std::size_t sentinelAt = h.format == Format::Unicode ? 512 : 460;
    if (std::to_integer<std::uint8_t>(raw[sentinelAt]) != kSentinel)
        ctx.report("bSentinel is " + hex(std::to_integer<std::uint8_t>(raw[sentinelAt])) + ", not 0x80");
    if (h.root.fileEof < kFirstAMapOffset)
        ctx.report("ibFileEof " + hex(h.root.fileEof) + " lies before the first AMap");
    // The order of the tests keeps the unsigned subtractions from wrapping. Example: AMaps start
    // at 0x4400 and lie 0x3E000 apart, so with ibFileEof 0x50000 the last is at 0x42400; 0x4400 is
    // refused because it would leave 0x4BC00 bytes, more than one section.
    if (h.root.amapLast < kFirstAMapOffset || h.root.amapLast >= h.root.fileEof ||
        (h.root.amapLast - kFirstAMapOffset) % kSectionSize != 0 || (h.root.fileEof - h.root.amapLast) > kSectionSize)
        ctx.report("ibAMapLast " + hex(h.root.amapLast) + " is not the last AMap before ibFileEof " +
                   hex(h.root.fileEof));
    // Bytes past ibFileEof are outside every map. A writer that died leaves
    // them with the maps marked invalid, for the next one to map; with valid
    // maps they are a repair that left them out.
    if (h.root.amapValid != 0 && ctx.db().file().size() > h.root.fileEof)
        ctx.report("the file holds " + hex(ctx.db().file().size()) + " bytes, ibFileEof is " + hex(h.root.fileEof));
}

void checkBTrees(CheckContext& ctx, const Scan& scan)
{
    for (const std::string& f : scan.findings)
        ctx.report(f);
}

// Trailers of every block, and the shape rules of data and subnode trees.
// Also counts the references to every block, for the reference count check.
void checkBlocks(CheckContext& ctx, const Scan& scan, std::map<std::uint64_t, std::uint32_t>& refs)
{
    const NodeDatabase& db = ctx.db();
    const Geometry& g = Geometry::of(db.format());
    // Counts every mention, so a block named twice by the same tree gets two. The count goes up
    // even when the BBT lacks the block; null ids stand for "none" and are passed over.
    auto refer = [&](BlockId bid, const std::string& from) {
        if (bid.isNull())
            return;
        ++refs[bid.key()];
        if (!scan.blocks.count(bid.key()))
            ctx.report(from + " refers to block " + hex(bid.value) + ", which the BBT does not list");
    };
    for (const NbtEntry& n : scan.nodes) {
        refer(n.data, "node " + hex(n.nid.value));
        refer(n.sub, "node " + hex(n.nid.value));
        // A subnode tree is made of internal blocks; an external id here would lead to user data
        // instead.
        if (!n.sub.isNull() && !n.sub.isInternal())
            ctx.report("node " + hex(n.nid.value) + ": bidSub " + hex(n.sub.value) + " is not an internal block");
    }
    for (const auto& [key, e] : scan.blocks) {
        std::string where = "block " + hex(e.ref.bid.value) + at(e.ref.offset);
        // Position and size are tested before they are used to read the block. A block left at any
        // of these steps never has its children counted, so the reference count check may then
        // report those children as well.
        if (e.ref.offset % kBlockAlign != 0) {
            ctx.report(where + ": not 64-aligned");
            continue;
        }
        if (e.cb > g.maxBlockData()) {
            ctx.report(where + ": cb " + hex(e.cb) + " is larger than a block holds");
            continue;
        }
        // The trailer is checked on the stored bytes; external data need not be decoded.
        Bytes data;
        try {
            data = db.file().readBytes(e.ref.offset, blockSize(e.cb, g.blockTrailerSize));
        } catch (const Error& err) {
            ctx.report(where + ": " + err.what());
            continue;
        }
        if (std::string problem = blockProblem(data, db.format(), e.ref.bid, e.ref.offset, e.cb); !problem.empty()) {
            ctx.report(where + ": " + problem);
            continue;
        }
        // External blocks hold user data and refer to nothing, so they are done once the trailer
        // is checked.
        if (!e.ref.bid.isInternal())
            continue;
        // Cuts off padding and trailer, which the decoders must not take for entries.
        data.resize(e.cb);
        try {
            // The first byte tells the two kinds of internal block apart. Anything but a data
            // tree, an empty block included, goes to the subnode decoder.
            if (!data.empty() && std::to_integer<std::uint8_t>(data[0]) == kBlockTypeDataTree) {
                DataTreeBlock x = DataTreeBlock::decode(data, db.format());
                std::uint64_t total = 0;
                for (std::size_t i = 0; i < x.children.size(); ++i) {
                    BlockId child = x.children[i];
                    refer(child, where);
                    auto c = scan.blocks.find(child.key());
                    // A child the BBT lacks has no known size and adds nothing, so the total below
                    // will usually differ too.
                    if (c == scan.blocks.end())
                        continue;
                    std::uint64_t size = c->second.cb;
                    // The children of a level 2 block are data tree blocks themselves, so what
                    // counts is the total each one states, not its own cb. Two children stating
                    // 8000 and 500 call for an lcbTotal of 8500.
                    if (x.level == 2) {
                        Bytes inner = db.readBlock(c->second);
                        size = DataTreeBlock::decode(inner, db.format()).totalSize;
                    }
                    total += size;
                    // Only the last data block may be short. With 8176 bytes to a block, 20000
                    // bytes are split into 8176, 8176 and 3648. Level 2 is exempt because its
                    // children's sizes are totals.
                    if (x.level == 1 && i + 1 < x.children.size() && size != g.maxBlockData())
                        ctx.report(where + ": middle block " + hex(child.value) + " holds " + hex(size) +
                                   " bytes, not a full block");
                }
                if (total != x.totalSize)
                    ctx.report(where + ": lcbTotal " + hex(x.totalSize) + ", its children hold " + hex(total));
            } else {
                SubnodeBlock s = SubnodeBlock::decode(data, db.format());
                if (s.entries.empty())
                    ctx.report(where + ": subnode block without entries");
                for (std::size_t i = 0; i < s.entries.size(); ++i) {
                    // Strictly ascending, so the same subnode id twice is reported as well.
                    if (i > 0 && s.entries[i].nid <= s.entries[i - 1].nid)
                        ctx.report(where + ": subnode " + hex(s.entries[i].nid.value) + " out of order");
                    refer(s.entries[i].data, where);
                    refer(s.entries[i].sub, where);
                }
            }
        } catch (const Error& err) {
            ctx.report(where + ": " + err.what());
        }
    }
}

// cRef is one for the BBT entry itself plus one per reference.
void checkReferenceCounts(CheckContext& ctx, const Scan& scan, const std::map<std::uint64_t, std::uint32_t>& refs)
{
    for (const auto& [key, e] : scan.blocks) {
        auto it = refs.find(key);
        // A block no one refers to is absent from the map and counts 0, which calls for cRef 1. A
        // block shared by two nodes needs 3.
        std::uint32_t n = it == refs.end() ? 0 : it->second;
        // Outlook leaves blocks nothing refers to with cRef 1 (one for the BBT
        // entry), so those pass; any other count must be one plus the references.
        if (e.refCount != n + 1)
            ctx.report("block " + hex(e.ref.bid.value) + ": cRef " + hex(e.refCount) + ", expected " + hex(n + 1) +
                       " (one plus " + std::to_string(n) + " references)");
    }
}

// Slots run from the highest bit of each byte down: slot 0 is bit 0x80 of byte 0, slot 10 is bit
// 0x20 of byte 1.
bool bitSet(const Bytes& bits, std::uint64_t slot)
{
    return (std::to_integer<unsigned>(bits[slot / 8]) >> (7 - slot % 8)) & 1;
}

// Map pages at their places, every page and block marked in the AMap and
// none overlapping, cbAMapFree equal to the free bits.
void checkAllocation(CheckContext& ctx, const Scan& scan)
{
    const NodeDatabase& db = ctx.db();
    const Header& h = db.header();
    const Geometry& g = Geometry::of(db.format());
    std::uint64_t eof = h.root.fileEof;
    // Rounded up, so a single byte past a full section makes another one. The test comes first
    // because the unsigned subtraction would wrap for an ibFileEof before the first AMap.
    std::uint64_t sections = eof > kFirstAMapOffset ? (eof - kFirstAMapOffset + kSectionSize - 1) / kSectionSize : 0;
    // A copy, because the map pages are added to it below while the Scan stays as the other checks
    // expect it.
    std::vector<Range> used = scan.used;
    std::vector<Bytes> bitmaps;
    std::size_t bitsAt = db.format() == Format::Unicode ? 0 : 4;  // ANSI AMaps open with dwPadding
    std::uint64_t pmapFreePages = 0;
    // Records the page as used space, checks its trailer and returns its bytes even when the
    // trailer is wrong. The bid is compared only if the trailer passed: map pages carry their own
    // file offset as bid.
    auto mapPage = [&](std::uint64_t offset, PageType type, const char* name) -> Bytes {
        used.push_back({offset, kPageSize, std::string(name) + at(offset)});
        Bytes page = db.file().readBytes(offset, kPageSize);
        if (std::string p = pageProblem(page, db.format(), type, offset); !p.empty())
            ctx.report(std::string(name) + at(offset) + ": " + p);
        else if (PageTrailer::decodeFrom(page, db.format()).bid != offset)
            ctx.report(std::string(name) + at(offset) + ": trailer bid is not its offset");
        return page;
    };
    for (std::uint64_t s = 0; s < sections; ++s) {
        std::uint64_t base = sectionOffset(s);
        Bytes amap = mapPage(base, PageType::AMap, "AMap");
        // One bitmap is added per section, in order, so that bitmaps[s] belongs to section s in
        // all the loops below.
        bitmaps.emplace_back(amap.begin() + static_cast<std::ptrdiff_t>(bitsAt),
                             amap.begin() + static_cast<std::ptrdiff_t>(bitsAt + kAMapBytes));
        if (sectionHasPMap(s)) {
            Bytes pmap = mapPage(base + kPMapOffsetInSection, PageType::PMap, "PMap");
            // A clear bit is a free page: the byte 0xF0 has four set bits and adds 4.
            for (std::size_t i = bitsAt; i < bitsAt + kAMapBytes; ++i)
                pmapFreePages += 8 - std::popcount(std::to_integer<unsigned>(pmap[i]));
        }
        if (sectionHasFMap(s)) {
            Bytes fmap = mapPage(base + kFMapOffsetInSection, PageType::FMap, "FMap");
            (void)fmap;  // contents checked below, once every AMap is read
        }
        if (sectionHasFPMap(s))
            mapPage(base + kFMapOffsetInSection, PageType::FPMap, "FPMap");
    }
    (void)g;

    // Sorted so that each range need only be held against the one before it.
    std::sort(used.begin(), used.end(), [](const Range& a, const Range& b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < used.size(); ++i) {
        const Range& r = used[i];
        if (r.offset < kFirstAMapOffset || r.offset + r.size > eof) {
            ctx.report(r.what + ": outside the mapped part of the file, " + hex(kFirstAMapOffset) + " to " + hex(eof));
            continue;
        }
        if (i > 0 && used[i - 1].offset + used[i - 1].size > r.offset)
            ctx.report(r.what + at(r.offset) + " overlaps " + used[i - 1].what);
    }

    // Placed after the trailer, bounds and overlap tests, which hold whatever the flag says;
    // everything below depends on the map bits.
    if (h.root.amapValid == 0)
        return;  // maps marked invalid: Outlook rebuilds them, their bits mean nothing
    std::uint64_t freeSlots = 0;
    for (std::uint64_t s = 0; s < sections; ++s)
        for (std::uint64_t slot = 0; slot < kSlotsPerSection; ++slot)
            if (!bitSet(bitmaps[s], slot))
                ++freeSlots;
    // A clear bit stands for one free slot of 64 bytes, so 100 clear bits must show as 6400 in
    // cbAMapFree.
    if (freeSlots * kBlockAlign != h.root.amapFree)
        ctx.report("cbAMapFree is " + hex(h.root.amapFree) + ", the AMaps have " + hex(freeSlots * kBlockAlign) +
                   " bytes free");
    // Outlook keeps the deprecated PMaps' count exact in the files it writes
    // today; older writers left it behind (testdata: enron_slinger_r).
    if (ctx.strict() && pmapFreePages * kPageSize != h.root.pmapFree)
        ctx.report("cbPMapFree is " + hex(h.root.pmapFree) + ", the PMaps have " + hex(pmapFreePages * kPageSize) +
                   " bytes free");
    for (const Range& r : used) {
        // Already reported above. It must be skipped here, since its section number could lie
        // outside bitmaps.
        if (r.offset < kFirstAMapOffset || r.offset + r.size > eof)
            continue;
        // A page at 0x4600 is 0x200 bytes into the first section, which starts at 0x4400. It
        // begins at slot 8 and takes 512 / 64 = 8 slots, 8 to 15.
        std::uint64_t s = (r.offset - kFirstAMapOffset) / kSectionSize;
        std::uint64_t first = (r.offset - sectionOffset(s)) / kBlockAlign;
        std::uint64_t slots = (r.size + kBlockAlign - 1) / kBlockAlign;
        // Tested before the bits are read, because slot numbers past the section's end would index
        // beyond its bitmap.
        if (first + slots > kSlotsPerSection) {
            ctx.report(r.what + at(r.offset) + " crosses into the next AMap section");
            continue;
        }
        for (std::uint64_t k = first; k < first + slots; ++k)
            if (!bitSet(bitmaps[s], k)) {
                ctx.report(r.what + at(r.offset) + " is not marked allocated in the AMap");
                // One unmarked slot is enough for a finding; without the break a page could give
                // eight.
                break;
            }
    }
    // FMap: each byte the longest free run of 64-byte slots of its section, at most 255.
    for (std::uint64_t s = kHeaderFMapSections; s < sections; s += kSectionsPerFMap) {
        std::uint64_t offset = sectionOffset(s) + kFMapOffsetInSection;
        Bytes fmap = db.file().readBytes(offset, kPageSize);
        // The last FMap page may cover more sections than the file has; the second condition stops
        // at the last bitmap read.
        for (std::uint64_t i = 0; i < kSectionsPerFMap && s + i < sections; ++i) {
            AllocationMap::Bitmap bits{};
            for (std::size_t b = 0; b < kAMapBytes; ++b)
                bits[b] = std::to_integer<std::uint8_t>(bitmaps[s + i][b]);
            std::uint8_t want = AllocationMap::longestFreeRun(bits);
            std::uint8_t have = std::to_integer<std::uint8_t>(fmap[i]);
            if (have != want)
                ctx.report("FMap" + at(offset) + ": section " + std::to_string(s + i) + " has " + hex(have) +
                           ", its AMap gives " + hex(want));
        }
    }
}

// Adds the ids in the subnode tree at `sub`, and in the trees nested below them, to `out`. The
// depth limit ends the recursion when damaged blocks refer to each other in a circle. Blocks the
// BBT lacks are passed over silently, as the block check reports them.
void collectSubnodeIds(const NodeDatabase& db, const Scan& scan, BlockId sub, std::vector<NodeId>& out, int depth)
{
    if (sub.isNull() || depth > kMaxSubnodeNesting)
        return;
    auto e = scan.blocks.find(sub.key());
    if (e == scan.blocks.end())
        return;
    SubnodeBlock block = SubnodeBlock::decode(db.readBlock(e->second), db.format());
    for (const SubnodeEntry& s : block.entries) {
        // The entries of a level 1 block point to further subnode blocks. Their ids repeat those
        // found in these blocks, so only the lower level adds ids.
        if (block.level == 1) {
            collectSubnodeIds(db, scan, s.data, out, depth + 1);
        } else {
            out.push_back(s.nid);
            collectSubnodeIds(db, scan, s.sub, out, depth + 1);
        }
    }
}

// rgnid covers every node and subnode id of its type; bidNextB is above every block id.
void checkCounters(CheckContext& ctx, const Scan& scan)
{
    const NodeDatabase& db = ctx.db();
    const Header& h = db.header();
    std::array<std::uint32_t, kNodeTypeCount> highest{};
    std::vector<NodeId> ids;
    for (const NbtEntry& n : scan.nodes) {
        ids.push_back(n.nid);
        try {
            // Caught per node: ids collected before the fault stay in the list, and the remaining
            // nodes are still read.
            collectSubnodeIds(db, scan, n.sub, ids, 0);
        } catch (const Error&) {
            // the block check reports damaged subnode blocks
        }
    }
    for (NodeId id : ids)
        highest[id.typeCode()] = std::max(highest[id.typeCode()], id.index());
    // The counter may equal the highest index in use: 0x404 passes for index 0x404, 0x403 does
    // not. A type without nodes has 0 and passes with any counter.
    for (std::uint32_t t = 0; t < kNodeTypeCount; ++t)
        if (highest[t] > h.nidHighWater[t])
            ctx.report("rgnid[" + hex(t) + "] is " + hex(h.nidHighWater[t]) + ", below the highest index in use " +
                       hex(highest[t]));
    std::uint64_t maxBid = 0;
    for (const auto& [key, e] : scan.blocks)
        maxBid = std::max(maxBid, key);
    // Stricter than the node counters: bidNextB is the id the next block will get, so being equal
    // to one in use is a fault too. Without blocks there is nothing to compare.
    if (!scan.blocks.empty() && h.nextBlockBid <= maxBid)
        ctx.report("bidNextB " + hex(h.nextBlockBid) + " is not above the highest block id " + hex(maxBid));
}

}  // namespace

// The Scan and the reference counts live as long as the registered functions that hold them.
// Neither is ever reset, so a list of checks serves one file: with a second one, the first file's
// Scan would be used and the references would add up.
void addNodeDatabaseChecks(std::vector<Check>& checks)
{
    // The checks of one file share one walk over the B-trees and one count of references.
    struct Shared {
        std::optional<Scan> scan;
        std::map<std::uint64_t, std::uint32_t> refs;
    };
    auto shared = std::make_shared<Shared>();
    // The return type is spelled out so that the callers get a reference to the shared Scan and
    // not a copy. If the walk throws, the Scan stays empty and the next check tries again.
    auto scan = [shared](CheckContext& ctx) -> const Scan& {
        if (!shared->scan)
            shared->scan = scanTrees(ctx.db());
        return *shared->scan;
    };
    // Needs no Scan, so the header is checked even when the B-trees cannot be walked.
    checks.push_back({"header", [](CheckContext& ctx) { checkHeader(ctx); }});
    checks.push_back({"btree", [scan](CheckContext& ctx) { checkBTrees(ctx, scan(ctx)); }});
    checks.push_back({"block", [scan, shared](CheckContext& ctx) { checkBlocks(ctx, scan(ctx), shared->refs); }});
    checks.push_back(
        {"refcount", [scan, shared](CheckContext& ctx) { checkReferenceCounts(ctx, scan(ctx), shared->refs); }});
    checks.push_back({"amap", [scan](CheckContext& ctx) { checkAllocation(ctx, scan(ctx)); }});
    checks.push_back({"counters", [scan](CheckContext& ctx) { checkCounters(ctx, scan(ctx)); }});
}

}  // namespace pstcheck
