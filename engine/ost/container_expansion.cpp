/*
 * Turns the bytes of a MIME entity or a TNEF stream into the bodies and attachment items of an
 * ExpandedContainer. Both entry points check the size before they parse, then copy what they find
 * into Qt values, so the result does not depend on the parser's objects, which go on return. The
 * MIME side hands each object to collectPart, which gathers its results in a MimeWalk. The TNEF
 * side reads the message's own properties first and then walks the linked list of attachments,
 * with findProperty, bytesOf and stringProperty as its common readers.
 */
#include "engine/ost/container_expansion.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/rdo/mime_parts.h"

// GLib names a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
extern "C" {
#include <ytnef.h>
}

#include <QStringDecoder>

namespace engine {

namespace {

// ---- MIME ----------------------------------------------------------------

using rdo::decodeText;
using rdo::GObjectPtr;
using rdo::takeGString;

// Carries the result through GMime's untyped callback pointer. The count includes parts that end
// up empty or dropped, so the limit bounds the decoding work and not just the number of
// attachments.
struct MimeWalk {
    ExpandedContainer out;
    int parts = 0;
};

void collectPart(GMimeObject* parent, GMimeObject* object, gpointer data)
{
    (void)parent;
    auto* walk = static_cast<MimeWalk*>(data);
    // The walk also visits nested multiparts, which are no GMimePart and hold no content of their
    // own. GMime's walk cannot be stopped from the callback, so past the limit each further call
    // returns here before anything is decoded.
    if (!GMIME_IS_PART(object) || walk->parts >= kMaxContainerParts)
        return;
    ++walk->parts;
    GMimePart* part = GMIME_PART(object);
    const QByteArray bytes = rdo::partContent(part);
    if (bytes.isEmpty())
        return;
    const char* fileName = g_mime_part_get_filename(part);
    const QString name = fileName ? QString::fromUtf8(fileName) : QString();
    GMimeContentType* type = g_mime_object_get_content_type(object);
    // GMime returns the type as a newly allocated string that the caller has to free, unlike the
    // file name and content id, which stay with the part.
    const QString mimeType = type ? takeGString(g_mime_content_type_get_mime_type(type)) : QString();
    // The name decides before the type: a text/plain part named notes.txt becomes an attachment,
    // while the same part without a name becomes the body text. When several unnamed parts have
    // the same text type, the last one visited stays.
    if (name.isEmpty() || name.endsWith(QLatin1String(".p7s"), Qt::CaseInsensitive)) {
        const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
        if (mimeType.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0)
            walk->out.text = decodeText(bytes, charset);
        else if (mimeType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0)
            walk->out.html = decodeText(bytes, charset);
        return;
    }
    const char* contentId = g_mime_object_get_content_id(object);
    walk->out.attachments.push_back(std::make_unique<TPSTMimeAttachItem>(
        name, contentId ? QString::fromUtf8(contentId) : QString(), mimeType, bytes));
}

// ---- TNEF ----------------------------------------------------------------

// libytnef's "not found" answer of MAPIFindProperty.
variableLength* const kTnefNotFound = reinterpret_cast<variableLength*>(-1);

// libytnef keeps the MAPI properties of a TNEF stream by their whole tag.
variableLength* findProperty(MAPIProps* props, mapi::PropertyTag tag)
{
    variableLength* value = MAPIFindProperty(props, tag.value());
    // The marker is the address -1, not null, so it must be ruled out before the value is
    // dereferenced. Missing, null and empty values all become nullptr, which leaves callers a
    // single test.
    return value == kTnefNotFound || !value || !value->data || value->size <= 0 ? nullptr : value;
}

QByteArray bytesOf(const variableLength* value)
{
    // Makes a deep copy, so the bytes outlive the TNEF structure. Null gives an empty array, so
    // the result of findProperty can be passed on unchecked.
    return value ? QByteArray(reinterpret_cast<const char*>(value->data), value->size) : QByteArray();
}

// A string property in either of its two forms; 8-bit strings are taken as
// Windows-1252, the code page of TNEF's own attributes.
QString stringProperty(MAPIProps* props, mapi::PropertyTag tag)
{
    if (const variableLength* wide = findProperty(props, tag.withType(mapi::PropertyType::String))) {
        const QByteArray raw = bytesOf(wide);
        // The size is in bytes and the text in 16-bit units; an odd last byte is dropped, so 7
        // bytes give 3 units.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        return text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    }
    if (const variableLength* narrow = findProperty(props, tag.withType(mapi::PropertyType::String8))) {
        QByteArray raw = bytesOf(narrow);
        const qsizetype zero = raw.indexOf('\0');
        if (zero >= 0)
            raw.truncate(zero);
        return QStringDecoder("windows-1252").decode(raw);
    }
    return {};
}

// Ties libytnef's clean-up to scope, so each return path of expandTnef frees what the parser
// allocated. Copying is barred because two holders would free the same pointers.
struct TnefHolder {
    TNEFStruct tnef;
    TnefHolder() { TNEFInitialize(&tnef); }
    ~TnefHolder() { TNEFFree(&tnef); }
    TnefHolder(const TnefHolder&) = delete;
    TnefHolder& operator=(const TnefHolder&) = delete;
};

}  // namespace

std::optional<ExpandedContainer> expandMime(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > kMaxContainerSize)
        return std::nullopt;
    rdo::ensureGMime();
    GObjectPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(data.constData(), static_cast<size_t>(data.size())));
    GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GObjectPtr<GMimeObject> entity(g_mime_parser_construct_part(parser.get(), nullptr));
    if (!entity)
        return std::nullopt;
    MimeWalk walk;
    // GMime's walk takes only a multipart. A single part goes to the same callback by hand;
    // collectPart ignores the parent, so null will do.
    if (GMIME_IS_MULTIPART(entity.get()))
        g_mime_multipart_foreach(GMIME_MULTIPART(entity.get()), collectPart, &walk);
    else
        collectPart(nullptr, entity.get(), &walk);
    // The move must be spelled out: a member of a local is not moved by itself on return, and the
    // unique_ptr vector cannot be copied.
    return std::move(walk.out);
}

std::optional<ExpandedContainer> expandTnef(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > kMaxContainerSize)
        return std::nullopt;
    QByteArray copy = data;  // libytnef reads from a mutable buffer
    auto holder = std::make_unique<TnefHolder>();
    TNEFStruct& tnef = holder->tnef;
    // The call to data() detaches the copy from the caller's shared bytes, so libytnef cannot
    // change the original.
    if (TNEFParseMemory(reinterpret_cast<BYTE*>(copy.data()), copy.size(), &tnef) < 0)
        return std::nullopt;
    ExpandedContainer out;
    if (const variableLength* html = findProperty(&tnef.MapiProperties, mapi::PidTagHtml))
        out.html = QString::fromUtf8(bytesOf(html));
    // The MAPI body comes before the TNEF body attribute. With neither, text stays unset, which
    // tells callers that the container held no plain body.
    const QString plain = stringProperty(&tnef.MapiProperties, mapi::PidTagBody);
    if (!plain.isEmpty())
        out.text = plain;
    else if (tnef.body.data && tnef.body.size > 0)
        out.text = QStringDecoder("windows-1252").decode(bytesOf(&tnef.body));
    int parts = 0;
    // The head of the list is embedded in the structure and is no attachment itself, so the walk
    // starts at its next. Attachments past the limit are left out without failing the whole
    // container.
    for (Attachment* a = tnef.starting_attach.next; a && parts < kMaxContainerParts; a = a->next, ++parts) {
        QString name = stringProperty(&a->MAPI, mapi::PidTagAttachLongFilename);
        if (name.isEmpty() && a->Title.data && a->Title.size > 0) {
            QByteArray title = bytesOf(&a->Title);
            const qsizetype zero = title.indexOf('\0');
            if (zero >= 0)
                title.truncate(zero);
            name = QStringDecoder("windows-1252").decode(title);
        }
        const QString contentId = stringProperty(&a->MAPI, mapi::PidTagAttachContentId);
        // The data as stored: PidTagAttachDataBinary, else the attachment's
        // own data attribute. Bytes, never text.
        const variableLength* value = findProperty(&a->MAPI, mapi::PidTagAttachDataBinary);
        if (!value)
            value = findProperty(&a->MAPI, mapi::PidTagAttachDataObject);
        // An attachment without data is still listed, with empty bytes, whereas collectPart skips
        // empty parts.
        const QByteArray bytes = value ? bytesOf(value) : bytesOf(a->FileData.size > 0 ? &a->FileData : nullptr);
        out.attachments.push_back(std::make_unique<TPSTWinMailAttachItem>(name, contentId, bytes));
    }
    return out;
}

}  // namespace engine
