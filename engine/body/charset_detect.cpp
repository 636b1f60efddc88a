/*
 * Guesses the encoding of bytes that declare none and turns them into text. detectCodePage trims
 * the bytes, asks ICU for its best match and maps ICU's charset name to a code page that has a
 * decoder. DetectCharsetAndDecode treats that guess as a candidate to be tested by strict
 * decoding, and returns the caller's fallback text when there is no usable guess.
 */
#include "engine/body/charset_detect.h"

#include "engine/body/code_page.h"

#include <unicode/ucsdet.h>

#include <memory>

namespace body {
namespace {

struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

bool isBlankOrControl(char c)
{
    // The cast matters where char is signed: byte 0xE9 would otherwise compare as -23 and be
    // trimmed like a blank.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::optional<int> detectCodePage(const QByteArray& bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlankOrControl(bytes[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(bytes[end - 1]))
        --end;
    if (begin == end)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return std::nullopt;
    ucsdet_enableInputFilter(detector.get(), true);
    // ICU keeps a pointer to these bytes instead of copying them, so they must outlive the
    // detector, which also owns the match it returns.
    ucsdet_setText(detector.get(), bytes.constData() + begin, int32_t(end - begin), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !match)
        return std::nullopt;
    const char* name = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || !name)
        return std::nullopt;
    const int codePage = codePageOfCharsetName(QString::fromLatin1(name));
    if (codePage <= 0 || !isKnownCodePage(codePage))
        return std::nullopt;
    return codePage;
}

QString DetectCharsetAndDecode(const QByteArray& bytes, const QString& fallbackText)
{
    const std::optional<int> detected = detectCodePage(bytes);
    if (!detected)
        return fallbackText;
    // ICU names Western text ISO-8859-1 when it holds no C1 bytes; Windows
    // names it 1252 either way.
    const bool western = *detected == kWesternCodePage || *detected == 28591;
    // A lone 0xE9 before an ASCII letter is malformed UTF-8, so such text fails the strict pass
    // and moves on to the Western code page.
    const int codePage = western ? kUtf8CodePage : *detected;
    const auto decoder = CharsetDecoder::forCodePage(codePage);
    if (!decoder)
        return fallbackText;
    if (std::optional<QString> text = decoder->decodeStrict(bytes))
        return *text;
    if (western) {
        if (std::optional<QString> text = CharsetDecoder::forCodePage(kWesternCodePage)->decodeStrict(bytes))
            return *text;
        return fallbackText;
    }
    if (codePage == kUtf8CodePage)
        return decoder->decode(bytes);
    return fallbackText;
}

}  // namespace body
