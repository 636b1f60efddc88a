#pragma once
// An item's properties as libpff holds them, read in one walk of its record
// sets: each entry's tag, its name when it is a named property, and libpff's
// own entry, through which its value is read when asked for. A value libpff
// keeps as a block list (above kStreamedValueThreshold, see
// libpff_overrides.h) stays one here: nothing of it is copied by the walk.
// Everything the converter takes of an item (its text, its fields, what is
// carried over) is taken from this one read; see entry_readers.h for the
// typed reads and source_properties.h for the carry-over's form.
//
// The value borrows the library item it was read from: it must go before
// the item does.

#include "engine/ost/libpff_api.h"
#include "platform/rdo/source_item.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

struct ItemRecord {
    std::uint32_t id = 0;    // libpff's entry type: the property id
    std::uint32_t type = 0;  // the value type
    // A named property's name, when the file's name-to-id map gives it.
    std::optional<rdo::SourcePropertyName> name;
    // Whether libpff resolved the entry through the name-to-id map; such an
    // entry is looked up by the number of its numeric name, never by its id.
    bool mapped = false;
    std::optional<std::uint32_t> mappedNumber;
    // libpff gave the value empty because it could not read it.
    bool dataMissing = false;
    std::shared_ptr<libpff_record_entry_t> entry;

    // Whether libpff's look-up by this entry type finds the entry.
    bool answers(std::uint32_t entryType) const { return mapped ? mappedNumber == entryType : id == entryType; }
};

using RecordSet = std::vector<ItemRecord>;

class ItemRecords {
public:
    ItemRecords() = default;
    // Every record set of the item (one for a message or an attachment, one
    // per row of a table); a null item has none.
    static ItemRecords read(libpff_item_t* item);
    // Only the one record set (a row of a large table).
    static ItemRecords readSet(libpff_item_t* item, int set);

    int setCount() const { return int(m_sets.size()); }
    // Whether libpff could read that record set: false past the end and for
    // a set (or an item) it failed on, never for a null item's.
    bool readable(int set) const;
    // The entries of a set that could be read; none past the end.
    const RecordSet& set(int index) const;

    // The first entry libpff's look-up by type finds in the set: of that
    // value type, or of any with nullopt.
    const ItemRecord* find(int set, std::uint32_t entryType, std::optional<std::uint32_t> valueType) const;

private:
    void readInto(libpff_item_t* item, int set);

    bool m_noItem = true;
    std::vector<std::shared_ptr<libpff_record_set_t>> m_handles;  // outlive the entries
    std::vector<RecordSet> m_sets;
    std::vector<bool> m_readable;
    int m_first = 0;  // the item's set number of m_sets[0]
};

}  // namespace engine
