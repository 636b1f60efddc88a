#include "engine/ost/mail_body_reader.h"

#include "engine/body/ansi_code_page.h"
#include "engine/body/code_page.h"
#include "engine/ost/pff_handles.h"
#include "engine/ost/pst_file.h"
#include "platform/mapi_tags/property_tags.h"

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

int readCodePage(libpff_item_t* item, std::uint32_t entryType)
{
    ErrorSlot error;
    libpff_record_set_t* recordSet = nullptr;
    if (libpff_item_get_record_set_by_index(item, 0, &recordSet, error.out()) != 1)
        return 0;
    int codePage = 0;
    libpff_record_entry_t* entry = nullptr;
    if (libpff_record_set_get_entry_by_type(recordSet, entryType, LIBPFF_VALUE_TYPE_INTEGER_32BIT_SIGNED, &entry, 0,
                                            error.out()) == 1) {
        uint32_t value = 0;
        if (libpff_record_entry_get_data_as_32bit_integer(entry, &value, error.out()) == 1 && value < 0x10000)
            codePage = int(value);
        libpff_record_entry_free(&entry, nullptr);
    }
    libpff_record_set_free(&recordSet, nullptr);
    return codePage;
}

}  // namespace

body::RawMailBody ReadRawMailBody(libpff_item_t* item)
{
    body::RawMailBody raw;
    if (!item)
        return raw;
    raw.plainText = readBody(item, libpff_message_get_plain_text_body_size, libpff_message_get_plain_text_body);
    raw.html = readBody(item, libpff_message_get_html_body_size, libpff_message_get_html_body);
    raw.rtf = readBody(item, libpff_message_get_rtf_body_size, libpff_message_get_rtf_body);
    raw.internetCodePage = readCodePage(item, mapi::PidTagInternetCodepage.id);
    auto declared = [item](std::uint32_t tag) -> std::optional<std::uint32_t> {
        const int value = readCodePage(item, tag);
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

int StoreBodyCodePage(const TPSTFile* file)
{
    const int codePage = file ? file->Codepage() : 0;
    return codePage > 0 && body::isKnownCodePage(codePage) ? codePage : body::kWesternCodePage;
}

}  // namespace engine
