#include "platform/rdo/mime_parts.h"

// GLib names a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <QStringDecoder>

#include <mutex>
#include <optional>

namespace rdo {

void ensureGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

void unrefGObject(void* object)
{
    g_object_unref(object);
}

QString takeGString(char* text)
{
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

namespace {

// The content through GMime's own decoding filter, as a stream.
QByteArray filteredContent(GMimeDataWrapper* content)
{
    GObjectPtr<GMimeStream> sink(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, sink.get()) < 0)
        return {};
    GByteArray* raw = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(sink.get()));
    return QByteArray(reinterpret_cast<const char*>(raw->data), static_cast<qsizetype>(raw->len));
}

// Every byte of `stream` from its start; null on a read error.
std::optional<QByteArray> wholeStream(GMimeStream* stream)
{
    QByteArray bytes;
    if (const gint64 length = g_mime_stream_length(stream); length > 0)
        bytes.reserve(static_cast<qsizetype>(length));
    g_mime_stream_reset(stream);
    char buffer[4096];
    while (!g_mime_stream_eos(stream)) {
        const ssize_t n = g_mime_stream_read(stream, buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    g_mime_stream_reset(stream);
    return bytes;
}

}  // namespace

// Base64 and quoted-printable are undone here with the decoder state
// GMime's filter runs (its steps do not depend on how the input is cut), so
// that a part costs no filter, filter stream and sink objects. A uuencoded
// part's "begin" line is looked for by the filter itself: it keeps that path.
QByteArray partContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    GMimeStream* source = g_mime_data_wrapper_get_stream(content);
    if (!source || encoding == GMIME_CONTENT_ENCODING_UUENCODE)
        return filteredContent(content);
    std::optional<QByteArray> raw = wholeStream(source);
    if (!raw)
        return {};
    if (encoding != GMIME_CONTENT_ENCODING_BASE64 && encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
        return *std::move(raw);
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, encoding);
    QByteArray decoded(static_cast<qsizetype>(g_mime_encoding_outlen(&state, static_cast<size_t>(raw->size())) +
                                              g_mime_encoding_outlen(&state, 0)),
                       Qt::Uninitialized);
    size_t n = g_mime_encoding_step(&state, raw->constData(), static_cast<size_t>(raw->size()), decoded.data());
    const char none[1] = {};
    n += g_mime_encoding_flush(&state, none, 0, decoded.data() + n);
    decoded.truncate(static_cast<qsizetype>(n));
    return decoded;
}

QString decodeText(const QByteArray& bytes, const char* charset)
{
    if (charset && *charset) {
        QStringDecoder decoder(charset);
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

}  // namespace rdo
