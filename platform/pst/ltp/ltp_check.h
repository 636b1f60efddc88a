#pragma once
// Structural checks of this layer's on-disk forms, for tools/pstcheck: each
// takes a node's content and returns what is wrong with it, one line per
// finding; an empty list means the node passed. The checks never throw on
// damaged data.

#include "platform/pst/ndb/node_content.h"

#include <string>
#include <vector>

namespace pst::ltp {

// Page maps (offsets, cFree against the zero-length allocations) and every
// page but the last a whole block.
std::vector<std::string> checkHeap(const ndb::NodeContent& content);
// rgbFillLevel of every page against its free space. Kept apart from
// checkHeap: Outlook leaves the levels of later pages stale in HNHDR (seen in
// testdata/enron_slinger_r.pst), so only heaps this store wrote must pass it.
std::vector<std::string> checkFillLevels(const ndb::NodeContent& content);
// The heap (no more pages than libpff reads), the BTH (key order, index keys)
// and every value's storage.
std::vector<std::string> checkPropertyContext(const ndb::NodeContent& content);
// The heap, TCINFO and the column descriptors (sorted, within the row, no
// overlaps, unique bits, row id and version where Outlook keeps them) against
// the row matrix, and the row index against the rows.
std::vector<std::string> checkTableContext(const ndb::NodeContent& content);
// The map's property context, its streams, and its buckets against its entries.
std::vector<std::string> checkNameIdMap(const ndb::NodeContent& content);

}  // namespace pst::ltp
