#include "engine/ost/mail_body_reader.h"

#include "engine/body/ansi_code_page.h"
#include "engine/body/code_page.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/plain_unicode_value.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_type_traits.h"

namespace engine {
namespace {

using SizeFunction = int (*)(libpff_item_t*, size_t*, libpff_error_t**);
using BodyFunction = int (*)(libpff_item_t*, uint8_t*, size_t, libpff_error_t**);

QByteArray readBody(libpff_item_t* item, SizeFunction sizeOf, BodyFunction read)
{
    ErrorSlot error;
    size_t size = 0;
    if (sizeOf(item, &size, error.out()) != 1 || size == 0)
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    if (read(item, reinterpret_cast<uint8_t*>(bytes.data()), size, error.out()) != 1)
        return {};
    return bytes;
}

// A code page property; 0 when it is missing or no code page.
int readCodePage(const ItemRecords& records, std::uint32_t entryType)
{
    const std::optional<std::uint32_t> value = readEntry32(records, 0, entryType);
    return value && *value < 0x10000 ? int(*value) : 0;
}

// Whether libpff's look-up of the 32-bit code page entry in set 0, which its
// body reads make first and fail with, succeeds: the entry is missing or
// reads as a 32-bit integer.
bool codePageReadable(const ItemRecords& records, std::uint32_t entryType)
{
    return !records.find(0, entryType, mapi::typeCode(mapi::PropertyType::Integer32)) ||
           readEntry32(records, 0, entryType);
}

}  // namespace

std::optional<QByteArray> plainTextBodyFromRecords(const ItemRecords& records)
{
    // libpff_message_get_plain_text_body reads the message and body code
    // pages first, then the first entry 0x1000 of set 0 of any value type; a
    // Unicode one is converted whatever the code pages say.
    if (!records.readable(0) || !codePageReadable(records, mapi::PidTagMessageCodepage.id) ||
        !codePageReadable(records, mapi::PidTagInternetCodepage.id))
        return std::nullopt;
    const ItemRecord* record = records.find(0, mapi::PidTagBody.id, std::nullopt);
    if (!record || record->mapped)
        return std::nullopt;
    std::optional<QString> text = plainUnicodeValue(*record);
    if (!text)
        return std::nullopt;
    // libpff's body keeps the NUL its size counts.
    QByteArray bytes = text->toUtf8();
    bytes.append('\0');
    return bytes;
}

body::RawMailBody ReadRawMailBody(libpff_item_t* item)
{
    return ReadRawMailBody(item, ItemRecords::readSet(item, 0));
}

body::RawMailBody ReadRawMailBody(libpff_item_t* item, const ItemRecords& records)
{
    body::RawMailBody raw;
    if (!item)
        return raw;
    if (std::optional<QByteArray> plain = plainTextBodyFromRecords(records))
        raw.plainText = std::move(*plain);
    else
        raw.plainText = readBody(item, libpff_message_get_plain_text_body_size, libpff_message_get_plain_text_body);
    raw.html = readBody(item, libpff_message_get_html_body_size, libpff_message_get_html_body);
    raw.rtf = readBody(item, libpff_message_get_rtf_body_size, libpff_message_get_rtf_body);
    raw.internetCodePage = readCodePage(records, mapi::PidTagInternetCodepage.id);
    auto declared = [&records](std::uint32_t tag) -> std::optional<std::uint32_t> {
        const int value = readCodePage(records, tag);
        return value != 0 ? std::optional<std::uint32_t>(value) : std::nullopt;
    };
    raw.messageCodePage = body::string8CodePage({declared(mapi::PidTagMessageCodepage.id),
                                                 declared(body::kMessageLocaleIdTag),
                                                 declared(mapi::PidTagInternetCodepage.id)});
    return raw;
}

body::TMailBody ReadMailBody(libpff_item_t* item, const QString& transportHeaders, int storeCodePage)
{
    return body::BuildMailBody(ReadRawMailBody(item), transportHeaders, storeCodePage);
}

body::TMailBody ReadMailBody(libpff_item_t* item, const ItemRecords& records, const QString& transportHeaders,
                             int storeCodePage)
{
    return body::BuildMailBody(ReadRawMailBody(item, records), transportHeaders, storeCodePage);
}

int StoreBodyCodePage(int fileCodePage)
{
    return fileCodePage > 0 && body::isKnownCodePage(fileCodePage) ? fileCodePage : body::kWesternCodePage;
}

}  // namespace engine
