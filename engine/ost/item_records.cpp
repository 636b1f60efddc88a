/*
 * Walks an item's record sets once and keeps a record for each entry whose types can be read, so
 * that later look-ups need no second walk. Both read and readSet go through readInto, which adds
 * one slot per set, and nameOf resolves the names of mapped entries on the way. The set and find
 * functions then answer by the item's own set numbers. A failed set keeps its slot, marked
 * unreadable, so the numbers stay aligned.
 */
#include "engine/ost/item_records.h"

#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/record_reads.h"

namespace engine {

namespace {

struct NameOf {
    bool mapped = false;
    std::optional<std::uint32_t> number;
    std::optional<rdo::SourcePropertyName> name;
};

// The name of a named entry; none for a plain one, no name for one whose
// name cannot be read.
NameOf nameOf(libpff_record_entry_t* entry, ErrorSlot& error)
{
    NameOf out;
    libpff_name_to_id_map_entry_t* map = nullptr;
    // The map entry belongs to the file; libpff gives no free for it.
    if (libpff_record_entry_get_name_to_id_map_entry(entry, &map, error.out()) != 1 || !map)
        return out;
    // Set before the reads that can fail: an entry whose number stays unknown then matches no
    // look-up, instead of being found by its id.
    out.mapped = true;
    rdo::SourcePropertyName name;
    uint8_t type = 0;
    if (libpff_name_to_id_map_entry_get_type(map, &type, error.out()) != 1)
        return out;
    if (type == LIBPFF_NAME_TO_ID_MAP_ENTRY_TYPE_NUMERIC) {
        uint32_t number = 0;
        if (libpff_name_to_id_map_entry_get_number(map, &number, error.out()) != 1)
            return out;
        // Kept apart from the name, so the entry can still be found by number when the set's GUID
        // cannot be read.
        out.number = number;
        name.number = number;
    } else {
        size_t size = 0;
        if (libpff_name_to_id_map_entry_get_utf16_string_size(map, &size, error.out()) != 1 || size > 0x10000)
            return out;
        // The spare zero unit ends the text for fromUtf16, which is given no length; a size of 0
        // thus yields an empty string.
        std::vector<uint16_t> text(size + 1, 0);
        if (size > 0 && libpff_name_to_id_map_entry_get_utf16_string(map, text.data(), size, error.out()) != 1)
            return out;
        name.isString = true;
        // The size counts the terminating zero.
        name.string = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()));
    }
    if (libpff_name_to_id_map_entry_get_guid(map, name.set.data(), name.set.size(), error.out()) != 1)
        return out;
    out.name = std::move(name);
    return out;
}

// Gives set() something lasting to return a reference to when the index is out of range.
const RecordSet kNoEntries;

}  // namespace

ItemRecords ItemRecords::read(libpff_item_t* item)
{
    ItemRecords records;
    if (!item)
        return records;
    RecordReadTally::note(item);
    records.m_noItem = false;
    ErrorSlot error;
    int sets = 0;
    // What libpff cannot count it cannot read: no set is readable then.
    if (libpff_item_get_number_of_record_sets(item, &sets, error.out()) != 1 || sets < 0)
        return records;
    for (int set = 0; set < sets; ++set)
        records.readInto(item, set);
    return records;
}

ItemRecords ItemRecords::readSet(libpff_item_t* item, int set)
{
    ItemRecords records;
    if (!item)
        return records;
    RecordReadTally::note(item);
    records.m_noItem = false;
    // After readSet(item, 7) the only slot, 0, answers to set number 7.
    records.m_first = set;
    records.readInto(item, set);
    return records;
}

namespace {

// The entries of one record set, freed together and before the set. Each
// record shares this one owner: an owner of its own was an allocation for
// every property of every item, some eighty a mail.
struct SetEntries {
    std::shared_ptr<libpff_record_set_t> set;
    std::vector<libpff_record_entry_t*> entries;

    SetEntries() { RecordSetTally::held(); }
    SetEntries(const SetEntries&) = delete;
    SetEntries& operator=(const SetEntries&) = delete;
    // The body frees the entries while the set member is still alive; members are destroyed only
    // after it.
    ~SetEntries()
    {
        RecordSetTally::released();
        for (libpff_record_entry_t* entry : entries)
            PffRecordEntryDeleter{}(entry);
    }
};

}  // namespace

void ItemRecords::readInto(libpff_item_t* item, int set)
{
    RecordSet& entries = m_sets.emplace_back();
    // Stays false until the entries have been counted, so each early return below leaves the set
    // unreadable.
    m_readable.push_back(false);
    ErrorSlot error;
    libpff_record_set_t* rawSet = nullptr;
    if (libpff_item_get_record_set_by_index(item, set, &rawSet, error.out()) != 1) {
        PffRecordSetDeleter{}(rawSet);
        return;
    }
    std::shared_ptr<libpff_record_set_t> handle(rawSet, PffRecordSetDeleter{});
    // A set that could not be opened adds no handle, so positions in m_handles need not match set
    // numbers.
    m_handles.push_back(handle);
    int count = 0;
    if (libpff_record_set_get_number_of_entries(rawSet, &count, error.out()) != 1)
        return;
    m_readable.back() = true;
    // A negative count would turn into a huge size here; taken as 0, it leaves a readable set
    // without entries.
    entries.reserve(std::size_t(std::max(count, 0)));
    const auto owner = std::make_shared<SetEntries>();
    owner->set = handle;
    owner->entries.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        libpff_record_entry_t* rawEntry = nullptr;
        if (libpff_record_set_get_entry_by_index(rawSet, i, &rawEntry, error.out()) != 1) {
            PffRecordEntryDeleter{}(rawEntry);
            continue;
        }
        // Handed to the owner before the types are read, so an entry skipped below is still freed.
        owner->entries.push_back(rawEntry);
        ItemRecord record;
        // Points at this entry but shares the owner's count: a single surviving copy keeps the
        // whole set and all its entries alive.
        record.entry = std::shared_ptr<libpff_record_entry_t>(owner, rawEntry);
        if (libpff_record_entry_get_entry_type(rawEntry, &record.id, error.out()) != 1 ||
            libpff_record_entry_get_value_type(rawEntry, &record.type, error.out()) != 1)
            continue;
        NameOf name = nameOf(rawEntry, error);
        record.mapped = name.mapped;
        record.mappedNumber = name.number;
        record.name = std::move(name.name);
        record.dataMissing = valueDataMissing(rawEntry);
        entries.push_back(std::move(record));
    }
}

bool ItemRecords::readable(int set) const
{
    // Nothing failed for a null item, so any set number counts as readable, though set() gives no
    // entries.
    if (m_noItem)
        return true;
    const int at = set - m_first;
    return at >= 0 && at < int(m_readable.size()) && m_readable[std::size_t(at)];
}

const RecordSet& ItemRecords::set(int index) const
{
    const int at = index - m_first;
    return at >= 0 && at < int(m_sets.size()) ? m_sets[std::size_t(at)] : kNoEntries;
}

const ItemRecord* ItemRecords::find(int set, std::uint32_t entryType, std::optional<std::uint32_t> valueType) const
{
    // With duplicates the first in library order wins. The pointer leads into m_sets, so it must
    // not outlive this object.
    for (const ItemRecord& record : this->set(set))
        if (record.answers(entryType) && (!valueType || record.type == *valueType))
            return &record;
    return nullptr;
}

}  // namespace engine
