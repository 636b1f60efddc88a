#pragma once
// How often the engine asks libpff for the properties of each item: what
// shows that an item on its way to the writer is read once, its text and
// what is carried over taken from the same read. Counted only while a tally
// is active on the thread, so that a conversion pays one thread-local look
// per read for it.

#include "engine/ost/libpff_api.h"

#include <map>

namespace engine {

class RecordReadTally {
public:
    // Active on the constructing thread until destroyed; does not nest.
    RecordReadTally();
    ~RecordReadTally();
    RecordReadTally(const RecordReadTally&) = delete;
    RecordReadTally& operator=(const RecordReadTally&) = delete;

    // Reads of each item's properties so far, by library item.
    const std::map<const libpff_item_t*, int>& reads() const { return m_reads; }

    // One read of the item's properties: a walk of its record sets, or a
    // look-up of one of its entries in the library.
    static void note(const libpff_item_t* item);

private:
    std::map<const libpff_item_t*, int> m_reads;
    bool m_active = false;
};

}  // namespace engine
