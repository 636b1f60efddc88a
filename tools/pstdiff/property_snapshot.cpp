/*
 * Turns a libpff message into maps of properties whose keys and values no longer depend on the
 * store they came from. readMessage chooses the code page, reads the message's own record set, one
 * set per recipient and one per attachment, and calls itself for embedded messages. Each set goes
 * through readRecordSet, which builds keys with keyOf and values with normalised. The typed
 * lookups at the end rely on that normalising: they test for the Unicode string type alone. A
 * libpff call that fails mostly leaves a shorter snapshot, while an attachment that cannot be
 * opened is noted in readError.
 */
#include "tools/pstdiff/property_snapshot.h"

#include "engine/body/code_page.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pff_handles.h"
#include "platform/mapi_tags/multiple_values.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_type_traits.h"

#include <QtEndian>

#include <limits>

namespace pstdiff {

namespace {

using engine::ErrorSlot;

using mapi::PropertyType;
using mapi::typeCode;

constexpr std::uint16_t kString8 = typeCode(PropertyType::String8);
constexpr std::uint16_t kString = typeCode(PropertyType::String);
constexpr std::uint16_t kMultipleString8 = typeCode(PropertyType::MultipleString8);
constexpr std::uint16_t kMultipleString = typeCode(PropertyType::MultipleString);

// A value larger than this is compared by its first bytes and its size; no
// real item property comes near it, but a damaged file may claim anything.
constexpr std::size_t kMaxValue = 64u << 20;

// Reads UTF-16LE whatever the host's byte order. An odd last byte is dropped by the halved size,
// and trailing zeros go, so 41 00 42 00 00 00 gives "AB" and a stored terminator makes no
// difference between two stores.
QString utf16Text(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i));
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

QString string8Text(QByteArrayView bytes, int codePage)
{
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    return body::decodeCodePage(bytes, codePage);
}

// PtypMultipleString(8) as its items joined by a zero byte; bytes that are
// no packed list of items as they are.
QByteArray multipleStrings(const QByteArray& data, bool wide, int codePage)
{
    // Data that does not split is returned raw, but normalised still files it under the Unicode
    // list type.
    const mapi::VariableItems split = mapi::splitVariableItems(data.constData(), std::size_t(data.size()));
    if (!split.ok())
        return data;
    QByteArray joined;
    // The zero byte goes before each item but the first, so "a" and "b" become 61 00 62. Each item
    // loses its own trailing zeros before it is joined.
    for (std::size_t i = 0; i < split.items.size(); ++i) {
        const QByteArrayView item = QByteArrayView(data).sliced(qsizetype(split.items[i].offset),
                                                                qsizetype(split.items[i].size));
        if (i > 0)
            joined.append('\0');
        joined.append((wide ? utf16Text(item) : string8Text(item, codePage)).toUtf8());
    }
    return joined;
}

// The type changes along with the bytes: an 8-bit string comes out as kString, so a property that
// is 8-bit in one store and Unicode in the other compares equal when the text is the same. Types
// outside the four string cases keep their code.
PropertyValue normalised(std::uint16_t type, QByteArray data, int codePage)
{
    switch (type) {
    case kString8:
        return {kString, string8Text(data, codePage).toUtf8()};
    case kString:
        return {kString, utf16Text(data).toUtf8()};
    case kMultipleString8:
        return {kMultipleString, multipleStrings(data, false, codePage)};
    case kMultipleString:
        return {kMultipleString, multipleStrings(data, true, codePage)};
    default:
        break;
    }
    // libpff gives some fixed-size values padded.
    if (const auto size = mapi::fixedSize(PropertyType(type)); size && *size > 0 && std::size_t(data.size()) > *size)
        data.truncate(qsizetype(*size));
    // Any nonzero first byte becomes 1, so that two ways of writing true compare equal. An empty
    // value stays empty and does not turn into false.
    if (type == typeCode(PropertyType::Boolean) && !data.isEmpty())
        data = QByteArray(1, data[0] != 0 ? '\1' : '\0');
    return {type, std::move(data)};
}

// Ids from 0x8000 up are given out by each file's own name-to-id map, so the same id can mean
// different properties in two stores. Such an entry is keyed by its property set and name or
// number instead.
PropertyKey keyOf(libpff_record_entry_t* entry, std::uint32_t entryType)
{
    PropertyKey key;
    key.id = static_cast<std::uint16_t>(entryType);
    if (entryType < 0x8000)
        return key;
    ErrorSlot error;
    libpff_name_to_id_map_entry_t* name = nullptr;
    if (libpff_record_entry_get_name_to_id_map_entry(entry, &name, error.out()) != 1 || !name)
        return key;  // not in the map: only the id is known
    std::uint8_t guid[16] = {};
    std::uint8_t kind = 0;
    if (libpff_name_to_id_map_entry_get_guid(name, guid, sizeof guid, error.out()) != 1 ||
        libpff_name_to_id_map_entry_get_type(name, &kind, error.out()) != 1)
        return key;
    // Set only once both the GUID and the kind have been read. After an earlier failure the key
    // stays unnamed with its raw id, and the id is cleared here because it would keep equal names
    // from matching across files.
    key.named = true;
    key.id = 0;
    key.guid = QByteArray(reinterpret_cast<const char*>(guid), sizeof guid);
    if (kind == LIBPFF_NAME_TO_ID_MAP_ENTRY_TYPE_STRING) {
        key.isString = true;
        size_t size = 0;
        // A name with no size, or of 4096 bytes or more, is not read; the key then has isString
        // set and an empty name.
        if (libpff_name_to_id_map_entry_get_utf8_string_size(name, &size, error.out()) == 1 && size > 0 &&
            size < 4096) {
            QByteArray text(static_cast<qsizetype>(size), '\0');
            if (libpff_name_to_id_map_entry_get_utf8_string(name, reinterpret_cast<std::uint8_t*>(text.data()), size,
                                                            error.out()) == 1)
                key.name = QString::fromUtf8(text.constData());
        }
    } else {
        libpff_name_to_id_map_entry_get_number(name, &key.number, error.out());
    }
    return key;
}

struct RecordSetDeleter {
    void operator()(libpff_record_set_t* set) const
    {
        // libpff frees through the address of a pointer, so it is given that of the local
        // parameter.
        if (set)
            libpff_record_set_free(&set, nullptr);
    }
};
using RecordSetPtr = std::unique_ptr<libpff_record_set_t, RecordSetDeleter>;

RecordSetPtr recordSet(libpff_item_t* item, int index)
{
    ErrorSlot error;
    libpff_record_set_t* set = nullptr;
    if (libpff_item_get_record_set_by_index(item, index, &set, error.out()) != 1)
        return nullptr;
    return RecordSetPtr(set);
}

// A null item or a failed call counts as zero sets, so callers can loop or test without a check of
// their own.
int recordSetCount(libpff_item_t* item)
{
    ErrorSlot error;
    int count = 0;
    if (!item || libpff_item_get_number_of_record_sets(item, &count, error.out()) != 1)
        return 0;
    return count;
}

}  // namespace

// This order is what PropertyMap sorts by and what the merge in compareMaps walks along. It must
// look at every field of PropertyKey: two keys that differ only in a field left out here would
// share one map entry.
std::strong_ordering operator<=>(const PropertyKey& a, const PropertyKey& b)
{
    if (auto c = a.named <=> b.named; c != 0)
        return c;
    if (auto c = a.id <=> b.id; c != 0)
        return c;
    if (auto c = a.guid.compare(b.guid) <=> 0; c != 0)
        return c;
    if (auto c = a.isString <=> b.isString; c != 0)
        return c;
    if (auto c = a.number <=> b.number; c != 0)
        return c;
    return a.name.compare(b.name) <=> 0;
}

PropertyMap readRecordSet(libpff_record_set_t* set, int codePage)
{
    PropertyMap map;
    ErrorSlot error;
    int count = 0;
    if (libpff_record_set_get_number_of_entries(set, &count, error.out()) != 1)
        return map;
    for (int i = 0; i < count; ++i) {
        libpff_record_entry_t* entry = nullptr;
        // Leaving the round early is possible only here, before there is an entry to free;
        // everything below must reach the free at the end of the loop.
        if (libpff_record_set_get_entry_by_index(set, i, &entry, error.out()) != 1 || !entry)
            continue;
        std::uint32_t entryType = 0;
        std::uint32_t valueType = 0;
        size_t size = 0;
        if (libpff_record_entry_get_entry_type(entry, &entryType, error.out()) == 1 &&
            libpff_record_entry_get_value_type(entry, &valueType, error.out()) == 1) {
            QByteArray data;
            const auto type = static_cast<std::uint16_t>(valueType);
            // An object value holds the node of the sub-object, which is
            // compared as such (recipients, attachments, embedded messages).
            if (type != typeCode(PropertyType::Object) &&
                libpff_record_entry_get_data_size(entry, &size, error.out()) == 1 && size > 0) {
                // At most kMaxValue bytes are read. A value of 67108865 bytes is held as its first
                // 67108864 followed by the digits "67108865", so two long values with the same
                // start but different sizes still differ.
                data.resize(static_cast<qsizetype>(std::min(size, kMaxValue)));
                // A failed read puts a marker in the value, so the property stays in the map and
                // does not look absent.
                if (libpff_record_entry_get_data(entry, reinterpret_cast<std::uint8_t*>(data.data()),
                                                 static_cast<size_t>(data.size()), error.out()) != 1)
                    data = QByteArrayLiteral("<unreadable>");
                if (size > kMaxValue)
                    data += QByteArray::number(static_cast<qulonglong>(size));
            }
            // The key copies the GUID and name out of libpff, so it stays valid after the entry is
            // freed. An object or zero-length value is still stored, with empty data, and its
            // presence is compared.
            const PropertyKey key = keyOf(entry, entryType);
            // An HTML body held as 8-bit text is its bytes in the code page
            // it names, and is written as those bytes.
            if (!key.named && key.id == mapi::PidTagHtml.id && type == kString8) {
                // Stored as Binary without decoding, so it can equal an HTML body that the other
                // store holds as Binary. The terminators are dropped for the same reason.
                while (data.endsWith('\0'))
                    data.chop(1);
                map[key] = {typeCode(PropertyType::Binary), std::move(data)};
            } else {
                map[key] = normalised(type, std::move(data), codePage);
            }
        }
        libpff_record_entry_free(&entry, nullptr);
    }
    return map;
}

MessageSnapshot readMessage(libpff_item_t* message, int fileCodePage)
{
    // As the converter reads them: in the code page the message declares,
    // else in the file's.
    const int declared = engine::declaredCodePage(message);
    // Zero from declaredCodePage means none is declared. The result also serves the recipients and
    // attachments, and is the fallback for embedded messages.
    const int codePage = declared ? declared : fileCodePage;
    MessageSnapshot snapshot;
    if (recordSetCount(message) > 0)
        if (RecordSetPtr set = recordSet(message, 0))
            snapshot.properties = readRecordSet(set.get(), codePage);
    // Two compressors give the same RTF different bytes: the RTF compares
    // decompressed.
    PropertyKey rtfKey;
    rtfKey.id = mapi::PidTagRtfCompressed.id;
    // When decompressing yields nothing, the compressed bytes stay and are compared as they are.
    if (auto rtf = snapshot.properties.find(rtfKey); rtf != snapshot.properties.end())
        if (QByteArray text = engine::readMessageBody(message, engine::BodyKind::Rtf); !text.isEmpty())
            rtf->second.data = std::move(text);

    ErrorSlot error;
    libpff_item_t* recipients = nullptr;
    if (libpff_message_get_recipients(message, &recipients, error.out()) == 1 && recipients) {
        engine::PffItemPtr owned(recipients);
        const int count = recordSetCount(recipients);
        // The recipients form one item with a record set for each recipient, so the set's index is
        // the recipient's place in the list.
        for (int i = 0; i < count; ++i)
            if (RecordSetPtr set = recordSet(recipients, i))
                snapshot.recipients.push_back(readRecordSet(set.get(), codePage));
    }

    int attachments = 0;
    if (libpff_message_get_number_of_attachments(message, &attachments, error.out()) != 1)
        attachments = 0;
    for (int i = 0; i < attachments; ++i) {
        libpff_item_t* raw = nullptr;
        if (libpff_message_get_attachment(message, i, &raw, error.out()) != 1 || !raw) {
            // The attachment is left out of the list, so those after it move up one place; the
            // number in the text counts from 1.
            snapshot.readError = QStringLiteral("attachment %1 cannot be read").arg(i + 1);
            continue;
        }
        engine::PffItemPtr attachment(raw);
        AttachmentSnapshot entry;
        if (recordSetCount(attachment.get()) > 0)
            if (RecordSetPtr set = recordSet(attachment.get(), 0))
                entry.properties = readRecordSet(set.get(), codePage);
        int type = 0;
        if (libpff_attachment_get_type(attachment.get(), &type, error.out()) == 1 &&
            type == LIBPFF_ATTACHMENT_TYPE_ITEM) {
            libpff_item_t* embedded = nullptr;
            if (libpff_attachment_get_item(attachment.get(), &embedded, error.out()) == 1 && embedded) {
                // Declared inside the block so that the embedded item is released before the
                // attachment it was taken from.
                engine::PffItemPtr owned(embedded);
                entry.embedded = std::make_unique<MessageSnapshot>(readMessage(embedded, codePage));
            }
        }
        snapshot.attachments.push_back(std::move(entry));
    }
    return snapshot;
}

// The default key is unnamed, so a named property, whose id is 0, is never found this way. The
// pointer leads into the map and lasts only as long as its entry; null means absent.
const PropertyValue* findTag(const PropertyMap& map, std::uint16_t id)
{
    PropertyKey key;
    key.id = id;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// An absent property, one of another type and an empty string all give an empty result. 8-bit
// strings are found too, since normalised has given them the Unicode type.
QString stringOf(const PropertyMap& map, std::uint16_t id)
{
    const PropertyValue* value = findTag(map, id);
    return value && value->type == kString ? QString::fromUtf8(value->data) : QString();
}

// Zero stands for absent, of another type or shorter than 8 bytes, so callers treat it as no time.
std::uint64_t fileTimeOf(const PropertyMap& map, std::uint16_t id)
{
    const PropertyValue* value = findTag(map, id);
    if (!value || value->type != typeCode(PropertyType::Time) || value->data.size() < 8)
        return 0;
    return qFromLittleEndian<quint64>(value->data.constData());
}

// Unlike fileTimeOf this keeps absent apart from a stored zero; callers that do not care use
// value_or(0).
std::optional<std::int32_t> int32Of(const PropertyMap& map, std::uint16_t id)
{
    const PropertyValue* value = findTag(map, id);
    if (!value || value->type != typeCode(PropertyType::Integer32) || value->data.size() < 4)
        return std::nullopt;
    return qFromLittleEndian<qint32>(value->data.constData());
}

}  // namespace pstdiff
