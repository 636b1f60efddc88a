#include "platform/rdo/rfc822_import.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/messaging/file_time.h"
#include "platform/rdo/address_entry.h"
#include "platform/rdo/attachment_by_value.h"
#include "platform/rdo/mime_parts.h"
#include "platform/rdo/ole_error.h"
#include "platform/rdo/own_mail_form.h"

// glib uses "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <QString>

#include <memory>
#include <optional>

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

void setSubmitTime(pst::messaging::PropertyBag& p, std::int64_t unixSeconds)
{
    const std::uint64_t fileTime = pst::messaging::fileTimeOfUnixMs(unixSeconds * 1000);
    p.set(mapi::PidTagClientSubmitTime, PropertyValue::time(fileTime));
    if (!p.find(mapi::PidTagMessageDeliveryTime.id))
        p.set(mapi::PidTagMessageDeliveryTime, PropertyValue::time(fileTime));
}

void setPlainBody(pst::messaging::PropertyBag& p, const QByteArray& content, const char* charset)
{
    p.set(mapi::PidTagBody, PropertyValue::string(utf16(decodeText(content, charset))));
}

// The HTML body goes in as UTF-8, whatever its part's charset.
void setHtmlBody(pst::messaging::PropertyBag& p, const QByteArray& content, const char* charset)
{
    const QByteArray html = decodeText(content, charset).toUtf8();
    p.set(mapi::PidTagHtml, PropertyValue::binary({reinterpret_cast<const std::byte*>(html.constData()),
                                                   static_cast<std::size_t>(html.size())}));
}

void setCodePages(pst::messaging::PropertyBag& p)
{
    p.set(mapi::PidTagInternetCodepage, PropertyValue::integer32(kCodePageUtf8));
    p.set(mapi::PidTagMessageCodepage, PropertyValue::integer32(kCodePageUtf8));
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
        setPlainBody(walk.draft->properties, partContent(part), g_mime_content_type_get_parameter(type, "charset"));
        walk.hasText = true;
    } else if (!attachment && type && g_mime_content_type_is_type(type, "text", "html") && !walk.hasHtml) {
        setHtmlBody(walk.draft->properties, partContent(part), g_mime_content_type_get_parameter(type, "charset"));
        walk.hasHtml = true;
    } else {
        addAttachment(walk, part);
    }
}

// A header as GMime writes one that was read: name, colon and the raw
// (folded) value as the parser kept it. False for a header without a raw
// form, which only a program sets.
bool appendRawHeader(QByteArray& block, GMimeHeader* header)
{
    const char* name = g_mime_header_get_raw_name(header);
    const char* value = g_mime_header_get_raw_value(header);
    if (!name || !value)
        return false;
    block += name;
    block += ':';
    block += value;
    return true;
}

// The header block as g_mime_object_get_headers writes a parsed message's
// with the default format options: the message's own headers and those of
// its top-level part (Content-*), merged back into the order they were read
// by their offsets, with LF line ends. Built here from the header lists,
// which spares a memory stream and a formatted copy of each header per mail.
// Null when a header has no raw form: GMime's own formatting then writes it.
std::optional<QByteArray> headerBlock(GMimeMessage* message)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    GMimeObject* body = g_mime_message_get_mime_part(message);
    GMimeHeaderList* bodyHeaders = body ? g_mime_object_get_header_list(body) : nullptr;
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    const int bodyCount = bodyHeaders ? g_mime_header_list_get_count(bodyHeaders) : 0;
    QByteArray block;
    int index = 0;
    int bodyIndex = 0;
    while (index < count && bodyIndex < bodyCount) {
        GMimeHeader* bodyHeader = g_mime_header_list_get_header_at(bodyHeaders, bodyIndex);
        const gint64 bodyOffset = g_mime_header_get_offset(bodyHeader);
        if (bodyOffset < 0)
            break;
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, index);
        const gint64 offset = g_mime_header_get_offset(header);
        const bool messageFirst = offset >= 0 && offset < bodyOffset;
        if (!appendRawHeader(block, messageFirst ? header : bodyHeader))
            return std::nullopt;
        ++(messageFirst ? index : bodyIndex);
    }
    for (; index < count; ++index) {
        if (!appendRawHeader(block, g_mime_header_list_get_header_at(headers, index)))
            return std::nullopt;
    }
    for (; bodyIndex < bodyCount; ++bodyIndex) {
        if (!appendRawHeader(block, g_mime_header_list_get_header_at(bodyHeaders, bodyIndex)))
            return std::nullopt;
    }
    // The writer's newline filter makes CRLF LF; a lone CR stays, but one at
    // the very end (a text that stops there) never sees its line end.
    block.replace("\r\n", "\n");
    if (block.endsWith('\r'))
        block.chop(1);
    return block;
}

std::optional<std::u16string> transportHeaders(GMimeMessage* message)
{
    if (std::optional<QByteArray> block = headerBlock(message))
        return QString::fromUtf8(*block).toStdU16String();
    char* headers = g_mime_object_get_headers(GMIME_OBJECT(message), nullptr);
    if (!headers)
        return std::nullopt;
    std::u16string text = utf16(headers);
    g_free(headers);
    return text;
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

void importRfc822ThroughGMime(const QByteArray& eml, pst::messaging::MessageDraft& draft)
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
    if (GDateTime* date = g_mime_message_get_date(message.get()))
        setSubmitTime(p, g_date_time_to_unix(date));
    if (const char* id = g_mime_message_get_message_id(message.get())) {
        // Appended, not joined with operator+: GCC 12 warns of an overlap there (-Wrestrict) that cannot occur.
        std::u16string bracketed = u"<";
        bracketed += utf16(id);
        bracketed += u'>';
        p.set(mapi::PidTagInternetMessageId, PropertyValue::string(std::move(bracketed)));
    }
    if (const std::optional<std::u16string> headers = transportHeaders(message.get()))
        p.set(mapi::PidTagTransportMessageHeaders, PropertyValue::string(*headers));

    Walk walk{&draft};
    g_mime_message_foreach(message.get(), visitPart, &walk);
    if (walk.emptyMultipart)
        throw EOleSysError(QStringLiteral("The mail's MIME structure is broken: a multipart body holds no parts "
                                          "(its boundary is missing or never occurs)"),
                           MAPI_E_CORRUPT_DATA);
    setCodePages(p);
}

void importRfc822(const QByteArray& eml, pst::messaging::MessageDraft& draft)
{
    const std::optional<OwnMailForm> mail = readOwnMailForm(eml);
    if (!mail) {
        importRfc822ThroughGMime(eml, draft);
        return;
    }
    // The properties in the order the GMime road sets them.
    auto& p = draft.properties;
    if (!mail->subject.isEmpty()) {
        const std::u16string subject = QString::fromLatin1(mail->subject).toStdU16String();
        p.set(mapi::PidTagSubject, PropertyValue::string(subject));
        p.set(mapi::PidTagConversationTopic, PropertyValue::string(subject));
    }
    if (!mail->fromAddress.isEmpty())
        setSenderProperties(p, QString::fromLatin1(mail->fromName).toStdU16String(), u"SMTP",
                            QString::fromLatin1(mail->fromAddress).toStdU16String());
    if (mail->date)
        setSubmitTime(p, *mail->date);
    p.set(mapi::PidTagTransportMessageHeaders,
          PropertyValue::string(QString::fromLatin1(mail->headers).toStdU16String()));
    if (mail->text)
        setPlainBody(p, *mail->text, "utf-8");
    if (mail->html)
        setHtmlBody(p, *mail->html, "utf-8");
    setCodePages(p);
}

}  // namespace rdo
