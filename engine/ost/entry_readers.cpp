#include "engine/ost/entry_readers.h"

#include "engine/body/ansi_code_page.h"
#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_handles.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_type_traits.h"
#include "platform/rdo/file_time.h"

#include <QTimeZone>

#include <vector>

// The item-level entry getters are marked deprecated in favour of record-set
// walks, but they resolve named properties through the name-to-id map for us
// and are what libpff's own tools use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace engine {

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


// The entry as an 8-bit string in the code page its item declares, else in
// the store's; nullopt when it is no 8-bit string. Read here rather than
// through libpff, whose conversion fails on a byte the code page lacks.
std::optional<QString> readDeclaredString8(libpff_item_t* item, int set, std::uint32_t entryType)
{
    int fileCodePage = 0;
    std::optional<QByteArray> bytes = readEntryString8(item, set, entryType, &fileCodePage);
    if (!bytes)
        return std::nullopt;
    int codePage = declaredCodePage(item);
    if (codePage == 0)
        codePage = fileCodePage;
    if (codePage == 0)
        return std::nullopt;
    return body::decodeString8(*bytes, codePage);
}

}  // namespace

std::optional<QByteArray> readEntryString8(libpff_item_t* item, int set, std::uint32_t entryType, int* fileCodePage)
{
    if (!item)
        return std::nullopt;
    ErrorSlot error;
    libpff_record_set_t* rawSet = nullptr;
    if (libpff_item_get_record_set_by_index(item, set, &rawSet, error.out()) != 1)
        return std::nullopt;
    PffRecordSetPtr recordSet(rawSet);
    libpff_record_entry_t* rawEntry = nullptr;
    if (libpff_record_set_get_entry_by_type(recordSet.get(), entryType, mapi::typeCode(mapi::PropertyType::String8),
                                            &rawEntry, 0, error.out())
        != 1)
        return std::nullopt;
    PffRecordEntryPtr entry(rawEntry);
    size_t size = 0;
    if (libpff_record_entry_get_data_size(entry.get(), &size, error.out()) != 1 || size > kMaxStringEntry)
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    if (size > 0
        && libpff_record_entry_get_data(entry.get(), reinterpret_cast<uint8_t*>(bytes.data()), size, error.out()) != 1)
        return std::nullopt;
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    if (fileCodePage)
        *fileCodePage = recordEntryCodePage(entry.get());
    return bytes;
}

int declaredCodePage(libpff_item_t* item)
{
    return body::string8CodePage({readEntry32(item, 0, mapi::PidTagMessageCodepage.id),
                                  readEntry32(item, 0, body::kMessageLocaleIdTag),
                                  readEntry32(item, 0, mapi::PidTagInternetCodepage.id)});
}

std::optional<QString> tryReadEntryUTF16(libpff_item_t* item, int set, std::uint32_t entryType)
{
    if (!item)
        return std::nullopt;
    if (auto text = readDeclaredString8(item, set, entryType))
        return text;
    ErrorSlot error;
    size_t size = 0;
    if (libpff_item_get_entry_value_utf16_string_size(item, set, entryType, &size, 0, error.out()) != 1
        || size > kMaxStringEntry)
        return std::nullopt;
    if (size == 0)
        return QString();
    std::vector<uint16_t> buffer(size + 1, 0);
    if (libpff_item_get_entry_value_utf16_string(item, set, entryType, buffer.data(), size, 0, error.out()) != 1)
        return std::nullopt;
    buffer[size] = 0;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()));
}

bool entryUnreadable(libpff_item_t* item, int set, std::uint32_t entryType)
{
    ErrorSlot error;
    size_t size = 0;
    return item && libpff_item_get_entry_value_utf16_string_size(item, set, entryType, &size, 0, error.out()) == -1;
}

bool entryDataMissing(libpff_item_t* item, int set, std::uint32_t entryType)
{
    ErrorSlot error;
    libpff_record_set_t* rawSet = nullptr;
    if (!item || libpff_item_get_record_set_by_index(item, set, &rawSet, error.out()) != 1)
        return false;
    PffRecordSetPtr recordSet(rawSet);
    libpff_record_entry_t* rawEntry = nullptr;
    if (libpff_record_set_get_entry_by_type(recordSet.get(), entryType, 0, &rawEntry,
                                            LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE, error.out())
        != 1)
        return false;
    PffRecordEntryPtr entry(rawEntry);
    return valueDataMissing(entry.get());
}

QString ReadEntryUTF16(libpff_item_t* item, int set, std::uint32_t entryType)
{
    return tryReadEntryUTF16(item, set, entryType).value_or(QString());
}

QString ReadEntryUTF8(libpff_item_t* item, int set, std::uint32_t entryType)
{
    if (!item)
        return {};
    if (auto text = readDeclaredString8(item, set, entryType))
        return *text;
    ErrorSlot error;
    size_t size = 0;
    if (libpff_item_get_entry_value_utf8_string_size(item, set, entryType, &size, 0, error.out()) != 1
        || size == 0 || size > kMaxStringEntry)
        return {};
    std::vector<uint8_t> buffer(size + 1, 0);
    if (libpff_item_get_entry_value_utf8_string(item, set, entryType, buffer.data(), size, 0, error.out()) != 1)
        return {};
    buffer[size] = 0;
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer.data()));
}

QByteArray readEntryBinary(libpff_item_t* item, int set, std::uint32_t entryType)
{
    if (!item)
        return {};
    ErrorSlot error;
    size_t size = 0;
    if (libpff_item_get_entry_value_binary_data_size(item, set, entryType, &size, 0, error.out()) != 1
        || size == 0 || size > kMaxStringEntry)
        return {};
    QByteArray data(static_cast<qsizetype>(size), '\0');
    if (libpff_item_get_entry_value_binary_data(item, set, entryType, reinterpret_cast<uint8_t*>(data.data()),
                                                size, 0, error.out())
        != 1)
        return {};
    return data;
}

std::optional<std::uint32_t> readEntry32(libpff_item_t* item, int set, std::uint32_t entryType)
{
    if (!item)
        return std::nullopt;
    ErrorSlot error;
    uint32_t value = 0;
    if (libpff_item_get_entry_value_32bit(item, set, entryType, &value, 0, error.out()) != 1)
        return std::nullopt;
    return value;
}

std::optional<bool> readEntryBoolean(libpff_item_t* item, int set, std::uint32_t entryType)
{
    if (!item)
        return std::nullopt;
    ErrorSlot error;
    uint8_t value = 0;
    if (libpff_item_get_entry_value_boolean(item, set, entryType, &value, 0, error.out()) != 1)
        return std::nullopt;
    return value != 0;
}

std::optional<std::uint64_t> readEntryFiletime(libpff_item_t* item, int set, std::uint32_t entryType)
{
    if (!item)
        return std::nullopt;
    ErrorSlot error;
    uint64_t value = 0;
    if (libpff_item_get_entry_value_filetime(item, set, entryType, &value, 0, error.out()) != 1)
        return std::nullopt;
    return value;
}

QDateTime filetimeToLocal(std::uint64_t filetime)
{
    const QDateTime utc = rdo::utcOfFileTime(filetime);
    // The zone rules of that date apply (summer time as then, not as now).
    return utc.isValid() ? utc.toLocalTime() : QDateTime();
}

QDateTime filetimeAsLocalWallTime(std::uint64_t filetime)
{
    const QDateTime utc = rdo::utcOfFileTime(filetime);
    return utc.isValid() ? QDateTime(utc.date(), utc.time()) : QDateTime();
}

QDateTime ReadEntryDate(libpff_item_t* item, int set, std::uint32_t entryType)
{
    const auto value = readEntryFiletime(item, set, entryType);
    return value ? filetimeToLocal(*value) : QDateTime();
}

QString subjectText(const QString& stored)
{
    if (stored.size() >= 2 && stored[0] == QChar(0x0001))
        return stored.mid(2);
    return stored;
}

QString trimmedName(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blankOrControl = [](QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; };
    while (begin < end && blankOrControl(text[begin]))
        ++begin;
    while (end > begin && blankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace engine
