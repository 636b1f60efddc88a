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

void appendLe32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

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
    std::uint32_t at = 4 + 4 * split.count;
    for (const QString& item : items) {
        appendLe32(out, at);
        at += std::uint32_t(item.size() * 2);
    }
    for (const QString& item : items)
        out += utf16Bytes(item);
    return out;
}

// The name of a named entry; nullopt for a plain one or a name that cannot be read.
std::optional<rdo::SourcePropertyName> nameOf(libpff_record_entry_t* entry, ErrorSlot& error)
{
    libpff_name_to_id_map_entry_t* map = nullptr;
    // The map entry belongs to the file; libpff gives no free for it.
    if (libpff_record_entry_get_name_to_id_map_entry(entry, &map, error.out()) != 1 || !map)
        return std::nullopt;
    rdo::SourcePropertyName name;
    uint8_t type = 0;
    if (libpff_name_to_id_map_entry_get_guid(map, name.set.data(), name.set.size(), error.out()) != 1
        || libpff_name_to_id_map_entry_get_type(map, &type, error.out()) != 1)
        return std::nullopt;
    if (type == LIBPFF_NAME_TO_ID_MAP_ENTRY_TYPE_NUMERIC) {
        uint32_t number = 0;
        if (libpff_name_to_id_map_entry_get_number(map, &number, error.out()) != 1)
            return std::nullopt;
        name.number = number;
        return name;
    }
    size_t size = 0;
    if (libpff_name_to_id_map_entry_get_utf16_string_size(map, &size, error.out()) != 1 || size > 0x10000)
        return std::nullopt;
    std::vector<uint16_t> text(size + 1, 0);
    if (size > 0 && libpff_name_to_id_map_entry_get_utf16_string(map, text.data(), size, error.out()) != 1)
        return std::nullopt;
    name.isString = true;
    // The size counts the terminating zero.
    name.string = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()));
    return name;
}

}  // namespace

rdo::SourceProperties readSourceProperties(libpff_item_t* item, int recordSet, UnreadableProperties* unreadable)
{
    rdo::SourceProperties out;
    if (!item)
        return out;
    ErrorSlot error;
    libpff_record_set_t* rawSet = nullptr;
    if (libpff_item_get_record_set_by_index(item, recordSet, &rawSet, error.out()) != 1)
        return out;
    PffRecordSetPtr set(rawSet);
    int count = 0;
    if (libpff_record_set_get_number_of_entries(set.get(), &count, error.out()) != 1)
        return out;
    out.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        libpff_record_entry_t* rawEntry = nullptr;
        if (libpff_record_set_get_entry_by_index(set.get(), i, &rawEntry, error.out()) != 1)
            continue;
        PffRecordEntryPtr entry(rawEntry);
        uint32_t id = 0;
        uint32_t type = 0;
        if (libpff_record_entry_get_entry_type(entry.get(), &id, error.out()) != 1
            || libpff_record_entry_get_value_type(entry.get(), &type, error.out()) != 1)
            continue;
        rdo::SourceProperty p;
        p.name = nameOf(entry.get(), error);
        // The attachment's data travels as a stream; an object (an embedded
        // message) as a message of its own.
        if (!p.name && (id == mapi::PidTagAttachDataBinary.id || type == typeCode(PropertyType::Object)))
            continue;
        if (id > 0xFFFF || type > 0xFFFF)
            continue;
        p.id = std::uint16_t(id);
        p.type = std::uint16_t(type);
        if (valueDataMissing(entry.get())) {
            if (unreadable)
                unreadable->push_back(id << 16 | type);
            continue;
        }
        size_t size = 0;
        if (libpff_record_entry_get_data_size(entry.get(), &size, error.out()) != 1 || size > kMaxValueSize)
            continue;
        p.value.resize(qsizetype(size));
        if (size > 0
            && libpff_record_entry_get_data(entry.get(), reinterpret_cast<uint8_t*>(p.value.data()), size,
                                            error.out())
                   != 1)
            continue;
        out.push_back(std::move(p));
    }
    return out;
}

int messageCodePage(const rdo::SourceProperties& message, int fallback)
{
    auto integer = [&message](std::uint16_t id) -> std::optional<std::uint32_t> {
        const rdo::SourceProperty* p = rdo::findProperty(message, id);
        if (!p || p->type != typeCode(PropertyType::Integer32) || p->value.size() < 4)
            return std::nullopt;
        return qFromLittleEndian<quint32>(p->value.constData());
    };
    const int codePage = body::string8CodePage({integer(mapi::PidTagMessageCodepage.id),
                                                integer(body::kMessageLocaleIdTag),
                                                integer(mapi::PidTagInternetCodepage.id)});
    return codePage != 0 ? codePage : fallback;
}

void widenStrings(rdo::SourceProperties& properties, int codePage)
{
    for (auto it = properties.begin(); it != properties.end();) {
        if (it->type == typeCode(PropertyType::String8)) {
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

std::vector<rdo::SourceProperties> readSourceRecipients(libpff_item_t* recipientTable,
                                                        UnreadableProperties* unreadable)
{
    std::vector<rdo::SourceProperties> rows;
    if (!recipientTable)
        return rows;
    ErrorSlot error;
    int sets = 0;
    if (libpff_item_get_number_of_record_sets(recipientTable, &sets, error.out()) != 1)
        return rows;
    rows.reserve(std::size_t(std::max(sets, 0)));
    for (int set = 0; set < sets; ++set)
        rows.push_back(readSourceProperties(recipientTable, set, unreadable));
    return rows;
}

}  // namespace engine
