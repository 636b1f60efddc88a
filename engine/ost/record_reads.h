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

// How many record sets of the library's items the engine holds at once
// (item_records.h): what shows that a mail's attachments and recipient rows
// are read one at a time while it is written, rather than all kept. Sets
// are counted always, one atomic step each; the peak from the tally's start.
class RecordSetTally {
public:
    // The peak starts from the sets held now; does not nest.
    RecordSetTally();
    RecordSetTally(const RecordSetTally&) = delete;
    RecordSetTally& operator=(const RecordSetTally&) = delete;

    // The most sets held at once since the tally started.
    int peak() const;

    static void held();
    static void released();
};

}  // namespace engine
