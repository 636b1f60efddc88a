// The readers of RTF bodies over any text: the token reader, the renderer of
// RTF as HTML and the extraction of encapsulated HTML. Both HTML results are
// pure ASCII whatever the text (every other character a numeric reference).
//
// The input's first byte picks the fallback code page and whether the rest is
// read as Latin-1 bytes (what an RTF body's bytes are) or as UTF-16 units
// (any text, lone surrogates too).

#include "engine/body/rtf_html_extract.h"
#include "engine/body/rtf_to_html.h"
#include "engine/body/rtf_tokens.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::array<int, 8> kCodePages = {1252, 932, 1251, 65001, 0, 936, 950, 20127};

void expectAscii(const QString& html, const char* reader)
{
    for (QChar c : html) {
        if (c.unicode() >= 0x80) {
            std::fprintf(stderr, "%s gave U+%04X, not ASCII\n", reader, c.unicode());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int codePage = kCodePages[data[0] % kCodePages.size()];
    const bool utf16 = (data[0] & 0x80) != 0;
    ++data;
    --size;
    const QString rtf = utf16 ? QString(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2))
                              : QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    body::RtfTokenReader tokens(rtf);
    for (int guard = 0; guard <= rtf.size(); ++guard) {
        const qsizetype before = tokens.position();
        const body::RtfToken token = tokens.next();
        if (token.kind == body::RtfToken::Kind::End)
            break;
        if (tokens.position() <= before) {
            std::fprintf(stderr, "the token reader stands still at %lld\n", static_cast<long long>(before));
            std::abort();
        }
    }
    expectAscii(body::RtfToHtml(rtf, codePage), "RtfToHtml");
    expectAscii(body::ExtractHtmlFromRtf(rtf, codePage), "ExtractHtmlFromRtf");
    return 0;
}
