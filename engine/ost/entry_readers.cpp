/*
 * Reads typed property values out of libpff record sets and turns each failure into an empty,
 * invalid or nullopt result. The overloads that take ItemRecords do the work: they find the entry,
 * check its type and size, and copy the value out. Those that take a library item read one record
 * set and pass it on. Text is tried as an 8-bit string in a known code page first, then as a plain
 * Unicode value, and last through libpff's own conversion. The helpers at the end convert file
 * times and tidy subjects and names.
 */
#include "engine/ost/entry_readers.h"

#include "engine/body/ansi_code_page.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/plain_unicode_value.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_type_traits.h"
#include "platform/rdo/qdatetime_file_time.h"

#include <QTimeZone>

#include <vector>

namespace engine {

// The caller owns the copy. A null item and a failed clone both give null.
PffItemPtr cloneItem(libpff_item_t* item)
{
    if (!item)
        return nullptr;
    ErrorSlot error;
    libpff_item_t* clone = nullptr;
    if (libpff_item_clone(&clone, item, error.out()) != 1) {
        PffItemDeleter{}(clone);
        return nullptr;
    }
    return PffItemPtr(clone);
}

namespace {

using mapi::PropertyType;
using mapi::typeCode;

bool isString(const ItemRecord& record)
{
    return record.type == typeCode(PropertyType::String8) || record.type == typeCode(PropertyType::String);
}

// The string entry libpff's string reads take: the first of that type, and
// only when it is a string.
const ItemRecord* stringEntry(const ItemRecords& item, int set, std::uint32_t entryType)
{
    const ItemRecord* record = item.find(set, entryType, std::nullopt);
    return record && isString(*record) ? record : nullptr;
}

// Decodes an 8-bit string in the first code page known: the item's own, its owner's, then the
// file's. With 0 for the item, 1251 for the owner and 1252 for the file, 1251 is used. The result
// is nullopt both when there is no such entry and when no code page is known; the callers then go
// on to their other ways of reading.
std::optional<QString> readDeclaredString8(const ItemRecords& item, int set, std::uint32_t entryType, int ownerCodePage)
{
    int fileCodePage = 0;
    std::optional<QByteArray> bytes = readEntryString8(item, set, entryType, &fileCodePage);
    if (!bytes)
        return std::nullopt;
    int codePage = declaredCodePage(item);
    if (codePage == 0)
        codePage = ownerCodePage;
    if (codePage == 0)
        codePage = fileCodePage;
    if (codePage == 0)
        return std::nullopt;
    return body::decodeString8(*bytes, codePage);
}

}  // namespace

int declaredCodePage(const ItemRecords& item)
{
    // A property that is missing is passed as nullopt, so the choice between the three is made in
    // one place.
    return body::string8CodePage({readEntry32(item, 0, mapi::PidTagMessageCodepage.id),
                                  readEntry32(item, 0, body::kMessageLocaleIdTag),
                                  readEntry32(item, 0, mapi::PidTagInternetCodepage.id)});
}

std::optional<QByteArray> readEntryString8(const ItemRecords& item, int set, std::uint32_t entryType, int* fileCodePage)
{
    const ItemRecord* record = item.find(set, entryType, typeCode(PropertyType::String8));
    if (!record)
        return std::nullopt;
    ErrorSlot error;
    size_t size = 0;
    // Checked before the buffer is allocated, since the size comes from the file. The limit of
    // 1048576 bytes counts a stored terminator too.
    if (libpff_record_entry_get_data_size(record->entry.get(), &size, error.out()) != 1 || size > kMaxStringEntry)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    // An empty value is not read but still returned, so a present empty string differs from a
    // missing one.
    if (size > 0 && libpff_record_entry_get_data(record->entry.get(), reinterpret_cast<uint8_t*>(bytes.data()), size,
                                                 error.out()) != 1)
        return std::nullopt;
    // Cuts at the first NUL, wherever it is: the four bytes a, b, NUL, c give "ab".
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    // Written only on success, so a caller has to set its variable beforehand, as
    // readDeclaredString8 does with 0.
    if (fileCodePage)
        *fileCodePage = recordEntryCodePage(record->entry.get());
    return bytes;
}

std::optional<QString> tryReadEntryUTF16(const ItemRecords& item, int set, std::uint32_t entryType, int ownerCodePage)
{
    if (auto text = readDeclaredString8(item, set, entryType, ownerCodePage))
        return text;
    const ItemRecord* record = stringEntry(item, set, entryType);
    if (!record)
        return std::nullopt;
    if (std::optional<QString> text = plainUnicodeValue(*record)) {
        // libpff's size counts the NUL it adds.
        if (std::size_t(text->size()) + 1 > kMaxStringEntry)
            return std::nullopt;
        return text;
    }
    ErrorSlot error;
    size_t size = 0;
    if (libpff_record_entry_get_data_as_utf16_string_size(record->entry.get(), &size, error.out()) != 1 ||
        size > kMaxStringEntry)
        return std::nullopt;
    // The entry exists but is empty, which must not look like the nullopt of a missing one.
    if (size == 0)
        return QString();
    // The extra zeroed unit guarantees a terminator: fromUtf16 gets no length and reads up to the
    // first NUL.
    std::vector<uint16_t> buffer(size + 1, 0);
    if (libpff_record_entry_get_data_as_utf16_string(record->entry.get(), buffer.data(), size, error.out()) != 1)
        return std::nullopt;
    buffer[size] = 0;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()));
}

// Tells damage from absence by asking libpff for the size alone; the text itself is not fetched.
bool entryUnreadable(const ItemRecords& item, int set, std::uint32_t entryType)
{
    // When the whole set could not be read, nothing is known about its entries, so each one counts
    // as unreadable.
    if (!item.readable(set))
        return true;
    const ItemRecord* record = stringEntry(item, set, entryType);
    ErrorSlot error;
    size_t size = 0;
    // Only -1 is an error from the library; other results, and an entry that is absent or no
    // string, are not damage.
    return record && libpff_record_entry_get_data_as_utf16_string_size(record->entry.get(), &size, error.out()) == -1;
}

bool entryDataMissing(const ItemRecords& item, int set, std::uint32_t entryType)
{
    const ItemRecord* record = item.find(set, entryType, std::nullopt);
    return record && record->dataMissing;
}

QString ReadEntryUTF16(const ItemRecords& item, int set, std::uint32_t entryType, int ownerCodePage)
{
    // Missing, unreadable and empty become the same here; callers that must tell them apart use
    // tryReadEntryUTF16.
    return tryReadEntryUTF16(item, set, entryType, ownerCodePage).value_or(QString());
}

// Returns the same kind of QString as ReadEntryUTF16, but asks libpff for UTF-8, so the length
// limit applies to UTF-8 bytes instead of UTF-16 units.
QString ReadEntryUTF8(const ItemRecords& item, int set, std::uint32_t entryType, int ownerCodePage)
{
    if (auto text = readDeclaredString8(item, set, entryType, ownerCodePage))
        return *text;
    const ItemRecord* record = stringEntry(item, set, entryType);
    if (!record)
        return {};
    if (std::optional<QString> text = plainUnicodeValue(*record)) {
        // libpff's size is that of the UTF-8 form and its NUL; three bytes a
        // unit at most.
        const std::size_t longest = std::size_t(text->size()) * 3 + 1;
        // The cheap upper bound spares most work: up to 349525 units give at most 1048576 bytes
        // and pass at once. Only longer texts are encoded to learn their true size, so 400000
        // ASCII characters still pass.
        if (longest > kMaxStringEntry && std::size_t(text->toUtf8().size()) + 1 > kMaxStringEntry)
            return {};
        return *text;
    }
    ErrorSlot error;
    size_t size = 0;
    if (libpff_record_entry_get_data_as_utf8_string_size(record->entry.get(), &size, error.out()) != 1 || size == 0 ||
        size > kMaxStringEntry)
        return {};
    // One zeroed byte more than the size, because fromUtf8 is given no length and stops at the
    // first NUL.
    std::vector<uint8_t> buffer(size + 1, 0);
    if (libpff_record_entry_get_data_as_utf8_string(record->entry.get(), buffer.data(), size, error.out()) != 1)
        return {};
    buffer[size] = 0;
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()));
}

// Keeps the exact stored length, NUL bytes included. An empty value and one over the limit give
// the same empty array as a missing one.
QByteArray readEntryBinary(const ItemRecords& item, int set, std::uint32_t entryType)
{
    const ItemRecord* record = item.find(set, entryType, typeCode(PropertyType::Binary));
    if (!record)
        return {};
    ErrorSlot error;
    size_t size = 0;
    if (libpff_record_entry_get_data_size(record->entry.get(), &size, error.out()) != 1 || size == 0 ||
        size > kMaxStringEntry)
        return {};
    QByteArray data(static_cast<qsizetype>(size), '\0');
    if (libpff_record_entry_get_data(record->entry.get(), reinterpret_cast<uint8_t*>(data.data()), size, error.out()) !=
        1)
        return {};
    return data;
}

std::optional<std::uint32_t> readEntry32(const ItemRecords& item, int set, std::uint32_t entryType)
{
    const ItemRecord* record = item.find(set, entryType, typeCode(PropertyType::Integer32));
    ErrorSlot error;
    uint32_t value = 0;
    // The record is tested first, so its entry is not touched when the property is absent. A
    // stored 0 comes back as 0, not as nullopt.
    if (!record || libpff_record_entry_get_data_as_32bit_integer(record->entry.get(), &value, error.out()) != 1)
        return std::nullopt;
    return value;
}

std::optional<bool> readEntryBoolean(const ItemRecords& item, int set, std::uint32_t entryType)
{
    const ItemRecord* record = item.find(set, entryType, typeCode(PropertyType::Boolean));
    ErrorSlot error;
    uint8_t value = 0;
    if (!record || libpff_record_entry_get_data_as_boolean(record->entry.get(), &value, error.out()) != 1)
        return std::nullopt;
    // Any byte other than 0 counts as true.
    return value != 0;
}

// Gives the raw FILETIME, in steps of 100 nanoseconds since 1601, without judging whether it makes
// a usable date.
std::optional<std::uint64_t> readEntryFiletime(const ItemRecords& item, int set, std::uint32_t entryType)
{
    const ItemRecord* record = item.find(set, entryType, typeCode(PropertyType::Time));
    ErrorSlot error;
    uint64_t value = 0;
    if (!record || libpff_record_entry_get_data_as_filetime(record->entry.get(), &value, error.out()) != 1)
        return std::nullopt;
    return value;
}

QDateTime ReadEntryDate(const ItemRecords& item, int set, std::uint32_t entryType)
{
    const auto value = readEntryFiletime(item, set, entryType);
    return value ? filetimeToLocal(*value) : QDateTime();
}

// A read of one entry from the library item reads that record set once and
// answers from it, as the reads of an item's properties read once do.

std::optional<QByteArray> readEntryString8(libpff_item_t* item, int set, std::uint32_t entryType, int* fileCodePage)
{
    // The records are a temporary that lives until the full expression ends. That is long enough,
    // as the result is returned by value and keeps no pointer into them.
    return readEntryString8(ItemRecords::readSet(item, set), set, entryType, fileCodePage);
}

int declaredCodePage(libpff_item_t* item)
{
    // Only set 0 is read, since that is where the three code page properties are looked up.
    return declaredCodePage(ItemRecords::readSet(item, 0));
}

std::optional<QString> tryReadEntryUTF16(libpff_item_t* item, int set, std::uint32_t entryType)
{
    // No owner's code page is passed, so a string whose records declare none falls back to the
    // file's.
    return tryReadEntryUTF16(ItemRecords::readSet(item, set), set, entryType);
}

bool entryUnreadable(libpff_item_t* item, int set, std::uint32_t entryType)
{
    // A null item answers false before any set is read, so having no item is not taken for damage.
    return item && entryUnreadable(ItemRecords::readSet(item, set), set, entryType);
}

bool entryDataMissing(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return entryDataMissing(ItemRecords::readSet(item, set), set, entryType);
}

QString ReadEntryUTF16(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return ReadEntryUTF16(ItemRecords::readSet(item, set), set, entryType);
}

QString ReadEntryUTF8(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return ReadEntryUTF8(ItemRecords::readSet(item, set), set, entryType);
}

QByteArray readEntryBinary(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return readEntryBinary(ItemRecords::readSet(item, set), set, entryType);
}

std::optional<std::uint32_t> readEntry32(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return readEntry32(ItemRecords::readSet(item, set), set, entryType);
}

std::optional<bool> readEntryBoolean(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return readEntryBoolean(ItemRecords::readSet(item, set), set, entryType);
}

std::optional<std::uint64_t> readEntryFiletime(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return readEntryFiletime(ItemRecords::readSet(item, set), set, entryType);
}

QDateTime ReadEntryDate(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return ReadEntryDate(ItemRecords::readSet(item, set), set, entryType);
}

QDateTime filetimeToLocal(std::uint64_t filetime)
{
    // In a zone one hour ahead of UTC with summer time, 12:00 UTC in July becomes 14:00 even when
    // the conversion runs in January.
    const QDateTime utc = rdo::utcOfFileTime(filetime);
    // The zone rules of that date apply (summer time as then, not as now).
    return utc.isValid() ? utc.toLocalTime() : QDateTime();
}

QDateTime filetimeAsLocalWallTime(std::uint64_t filetime)
{
    const QDateTime utc = rdo::utcOfFileTime(filetime);
    // Keeps the clock reading and only changes its meaning: 09:00 in the value becomes 09:00 local
    // time. QDateTime built from a date and a time alone takes them as local.
    return utc.isValid() ? QDateTime(utc.date(), utc.time()) : QDateTime();
}

QString subjectText(const QString& stored)
{
    // U+0001, U+0005, "RE: Hello" becomes "RE: Hello": only the two marker characters go, the
    // prefix stays. The size test leaves a lone U+0001 as it is.
    if (stored.size() >= 2 && stored[0] == QChar(0x0001))
        return stored.mid(2);
    return stored;
}

QString trimmedName(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The comparison covers the space and the controls below it; the category adds U+007F to
    // U+009F. A no-break space, U+00A0, is neither and is kept.
    auto blankOrControl = [](QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; };
    while (begin < end && blankOrControl(text[begin]))
        ++begin;
    // Stops at begin, so a name made only of blanks ends with begin equal to end and gives an
    // empty string.
    while (end > begin && blankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace engine
