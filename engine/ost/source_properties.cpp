/*
 * Copies an item's properties out of libpff as raw bytes and then makes their 8-bit strings
 * Unicode. The steps build on each other: readSourceProperties gives the list, messageCodePage
 * derives a code page from the integers in it, and widenStrings rewrites the list in place with
 * the code page it is given. Damage is contained, as an entry or multi-value that cannot be read
 * is dropped and the others go on.
 */
#include "engine/ost/source_properties.h"

#include "engine/body/ansi_code_page.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_handles.h"
#include "platform/mapi_tags/multiple_values.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_type_traits.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace engine {

namespace {

using mapi::PropertyType;
using mapi::typeCode;

// Values beyond this are taken as a damaged size field, not read.
constexpr std::size_t kMaxValueSize = std::size_t(256) << 20;

// Writes the lowest byte first whatever the host's order: 0x0102 becomes 02 01 00 00.
void appendLe32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Two bytes for each UTF-16 unit, without a terminator; a character outside the basic plane takes
// four.
QByteArray utf16Bytes(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// An 8-bit string without the terminator some writers keep.
QString decoded(QByteArrayView bytes, int codePage)
{
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return body::decodeString8(bytes, codePage);
}

// The items of a PtypMultipleString8 value widened; nullopt when its offsets
// do not fit its bytes.
std::optional<QByteArray> widenedMultiple(const QByteArray& in, int codePage)
{
    const mapi::VariableItems split = mapi::splitVariableItems(in.constData(), std::size_t(in.size()));
    if (!split.ok())
        return std::nullopt;
    std::vector<QString> items;
    for (const mapi::ValueItem& item : split.items)
        items.push_back(decoded(QByteArrayView(in).sliced(qsizetype(item.offset), qsizetype(item.size)), codePage));
    QByteArray out;
    appendLe32(out, split.count);
    // Offsets count from the start of the value, so the first string follows the count and the
    // offset table. For "ab" and "c" the offsets are 4 + 4 * 2 = 12 and 12 + 4 = 16, and the value
    // is 18 bytes long.
    std::uint32_t at = 4 + 4 * split.count;
    for (const QString& item : items) {
        appendLe32(out, at);
        at += std::uint32_t(item.size() * 2);
    }
    for (const QString& item : items)
        out += utf16Bytes(item);
    return out;
}

}  // namespace

rdo::SourceProperties readSourceProperties(const ItemRecords& item, int recordSet, UnreadableProperties* unreadable)
{
    rdo::SourceProperties out;
    const RecordSet& entries = item.set(recordSet);
    out.reserve(entries.size());
    for (const ItemRecord& record : entries) {
        // The attachment's data travels as a stream; an object (an embedded
        // message) as a message of its own.
        if (!record.name &&
            (record.id == mapi::PidTagAttachDataBinary.id || record.type == typeCode(PropertyType::Object)))
            continue;
        // Both are narrowed to 16 bits below, where a larger id would turn into another
        // property's: 0x10037 would become 0x0037.
        if (record.id > 0xFFFF || record.type > 0xFFFF)
            continue;
        rdo::SourceProperty p;
        p.name = record.name;
        p.id = std::uint16_t(record.id);
        p.type = std::uint16_t(record.type);
        if (record.dataMissing) {
            if (unreadable)
                unreadable->push_back(record.id << 16 | record.type);
            continue;
        }
        ErrorSlot error;
        size_t size = 0;
        // The size is checked before the buffer is allocated, so a damaged one cannot ask for a
        // huge block.
        if (libpff_record_entry_get_data_size(record.entry.get(), &size, error.out()) != 1 || size > kMaxValueSize)
            continue;
        p.value.resize(qsizetype(size));
        // An empty value is valid and is carried over, without asking the library for its data.
        if (size > 0 && libpff_record_entry_get_data(record.entry.get(), reinterpret_cast<uint8_t*>(p.value.data()),
                                                     size, error.out()) != 1)
            continue;
        out.push_back(std::move(p));
    }
    return out;
}

rdo::SourceProperties readSourceProperties(libpff_item_t* item, int recordSet, UnreadableProperties* unreadable)
{
    // The temporary records live until the call returns, which is long enough because the result
    // holds its own copy of the value bytes.
    return readSourceProperties(ItemRecords::readSet(item, recordSet), recordSet, unreadable);
}

int messageCodePage(const rdo::SourceProperties& message, int fallback)
{
    auto integer = [&message](std::uint16_t id) -> std::optional<std::uint32_t> {
        // A property of another type or with fewer than four bytes counts as not declared, so the
        // read below stays inside the value.
        const rdo::SourceProperty* p = rdo::findProperty(message, id);
        if (!p || p->type != typeCode(PropertyType::Integer32) || p->value.size() < 4)
            return std::nullopt;
        return qFromLittleEndian<quint32>(p->value.constData());
    };
    const int codePage = body::string8CodePage({integer(mapi::PidTagMessageCodepage.id),
                                                integer(body::kMessageLocaleIdTag),
                                                integer(mapi::PidTagInternetCodepage.id)});
    // 0 means that none of the three declarations led to a code page.
    return codePage != 0 ? codePage : fallback;
}

void widenStrings(rdo::SourceProperties& properties, int codePage)
{
    // The step forward is at the end of the body, because erase already returns the next element
    // and the continue must not skip it.
    for (auto it = properties.begin(); it != properties.end();) {
        // Has to come before the general String8 case, which would otherwise decode the body in
        // the strings' code page.
        if (it->type == typeCode(PropertyType::String8) && !it->name && it->id == mapi::PidTagHtml.id) {
            // An HTML body is bytes in the code page the item names for it
            // (PidTagInternetCodepage), which need not be the one its 8-bit
            // strings are in: it stays those bytes, as binary, as Outlook
            // holds it.
            while (it->value.endsWith('\0'))
                it->value.chop(1);
            it->type = typeCode(PropertyType::Binary);
        } else if (it->type == typeCode(PropertyType::String8)) {
            it->value = utf16Bytes(decoded(it->value, codePage));
            it->type = typeCode(PropertyType::String);
        } else if (it->type == typeCode(PropertyType::MultipleString8)) {
            std::optional<QByteArray> wide = widenedMultiple(it->value, codePage);
            if (!wide) {
                it = properties.erase(it);  // damaged: nothing to carry over
                continue;
            }
            it->value = std::move(*wide);
            it->type = typeCode(PropertyType::MultipleString);
        }
        ++it;
    }
}

std::vector<rdo::SourceProperties> readSourceRecipients(const ItemRecords& recipientTable,
                                                        UnreadableProperties* unreadable)
{
    std::vector<rdo::SourceProperties> rows;
    rows.reserve(std::size_t(recipientTable.setCount()));
    // Each set gives a row, even one with no readable property, so a row's position matches its
    // set number. Lost values of all rows go into the one list, without their row.
    for (int set = 0; set < recipientTable.setCount(); ++set)
        rows.push_back(readSourceProperties(recipientTable, set, unreadable));
    return rows;
}

std::vector<rdo::SourceProperties> readSourceRecipients(libpff_item_t* recipientTable, UnreadableProperties* unreadable)
{
    return readSourceRecipients(ItemRecords::read(recipientTable), unreadable);
}

}  // namespace engine
