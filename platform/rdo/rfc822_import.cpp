#include "platform/rdo/rfc822_import.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/messaging/file_time.h"
#include "platform/rdo/address_entry.h"
#include "platform/rdo/attachment_by_value.h"
#include "platform/rdo/mime_parts.h"
#include "platform/rdo/ole_error.h"

// glib uses "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <QString>

#include <memory>

namespace rdo {

namespace {

using pst::ltp::PropertyValue;
namespace ltp = pst::ltp;

constexpr std::int32_t kCodePageUtf8 = 65001;

std::u16string utf16(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8).toStdU16String() : std::u16string();
}

std::u16string utf16(const QString& s)
{
    return s.toStdU16String();
}

struct Walk {
    pst::messaging::MessageDraft* draft;
    bool hasText = false;
    bool hasHtml = false;
    bool emptyMultipart = false;
};

void addAttachment(Walk& walk, GMimePart* part)
{
    const QByteArray data = partContent(part);
    const char* name = g_mime_part_get_filename(part);
    pst::messaging::AttachmentDraft a = attachmentByValue(
        pst::messaging::DataSource::ofBytes(
            pst::Bytes(reinterpret_cast<const std::byte*>(data.constData()),
                       reinterpret_cast<const std::byte*>(data.constData()) + data.size())),
        name ? utf16(name) : std::u16string());
    GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    if (char* mime = type ? g_mime_content_type_get_mime_type(type) : nullptr) {
        a.properties.set(mapi::PidTagAttachMimeTag, PropertyValue::string(utf16(mime)));
        g_free(mime);
    }
    if (const char* cid = g_mime_part_get_content_id(part))
        a.properties.set(mapi::PidTagAttachContentId, PropertyValue::string(utf16(cid)));
    walk.draft->attachments.push_back(std::move(a));
}

void visitPart(GMimeObject* /*parent*/, GMimeObject* object, gpointer data)
{
    auto& walk = *static_cast<Walk*>(data);
    // A multipart needs one body part at least (RFC 2046 5.1.1). Without its
    // boundary, or with one that never occurs, GMime finds none and the
    // mail's whole content would be lost.
    if (GMIME_IS_MULTIPART(object) && g_mime_multipart_get_count(GMIME_MULTIPART(object)) == 0)
        walk.emptyMultipart = true;
    if (!GMIME_IS_PART(object))
        return;
    GMimePart* part = GMIME_PART(object);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const bool attachment = g_mime_part_is_attachment(part) || g_mime_part_get_filename(part);
    if (!attachment && type && g_mime_content_type_is_type(type, "text", "plain") && !walk.hasText) {
        const QString text = decodeText(partContent(part), g_mime_content_type_get_parameter(type, "charset"));
        walk.draft->properties.set(mapi::PidTagBody, PropertyValue::string(utf16(text)));
        walk.hasText = true;
    } else if (!attachment && type && g_mime_content_type_is_type(type, "text", "html") && !walk.hasHtml) {
        const QByteArray html =
            decodeText(partContent(part), g_mime_content_type_get_parameter(type, "charset")).toUtf8();
        walk.draft->properties.set(mapi::PidTagHtml,
                                   PropertyValue::binary({reinterpret_cast<const std::byte*>(html.constData()),
                                                          static_cast<std::size_t>(html.size())}));
        walk.hasHtml = true;
    } else {
        addAttachment(walk, part);
    }
}

void setAddress(pst::messaging::MessageDraft& draft, InternetAddressList* from)
{
    if (!from || internet_address_list_length(from) == 0)
        return;
    InternetAddress* address = internet_address_list_get_address(from, 0);
    std::u16string email;
    if (INTERNET_ADDRESS_IS_MAILBOX(address))
        email = utf16(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    setSenderProperties(draft.properties, utf16(internet_address_get_name(address)), u"SMTP", email);
}

}  // namespace

void importRfc822(const QByteArray& eml, pst::messaging::MessageDraft& draft)
{
    ensureGMime();
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(eml.constData(), static_cast<size_t>(eml.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message)
        throw EOleSysError(QStringLiteral("The text is not an RFC 822 message"), MAPI_E_CORRUPT_DATA);

    auto& p = draft.properties;
    if (const char* subject = g_mime_message_get_subject(message.get())) {
        p.set(mapi::PidTagSubject, PropertyValue::string(utf16(subject)));
        p.set(mapi::PidTagConversationTopic, PropertyValue::string(utf16(subject)));
    }
    setAddress(draft, g_mime_message_get_from(message.get()));
    if (GDateTime* date = g_mime_message_get_date(message.get())) {
        const std::uint64_t fileTime = pst::messaging::fileTimeOfUnixMs(g_date_time_to_unix(date) * 1000);
        p.set(mapi::PidTagClientSubmitTime, PropertyValue::time(fileTime));
        if (!p.find(mapi::PidTagMessageDeliveryTime.id))
            p.set(mapi::PidTagMessageDeliveryTime, PropertyValue::time(fileTime));
    }
    if (const char* id = g_mime_message_get_message_id(message.get()))
        p.set(mapi::PidTagInternetMessageId, PropertyValue::string(u"<" + utf16(id) + u">"));
    if (char* headers = g_mime_object_get_headers(GMIME_OBJECT(message.get()), nullptr)) {
        p.set(mapi::PidTagTransportMessageHeaders, PropertyValue::string(utf16(headers)));
        g_free(headers);
    }

    Walk walk{&draft};
    g_mime_message_foreach(message.get(), visitPart, &walk);
    if (walk.emptyMultipart)
        throw EOleSysError(QStringLiteral("The mail's MIME structure is broken: a multipart body holds no parts "
                                          "(its boundary is missing or never occurs)"),
                           MAPI_E_CORRUPT_DATA);
    p.set(mapi::PidTagInternetCodepage, PropertyValue::integer32(kCodePageUtf8));
    p.set(mapi::PidTagMessageCodepage, PropertyValue::integer32(kCodePageUtf8));
}

}  // namespace rdo
