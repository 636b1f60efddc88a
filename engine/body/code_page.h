#pragma once
// Windows code pages and MIME character-set names, and decoding 8-bit text
// with them. Decoding goes through Qt's ICU-backed QStringDecoder, and through
// ICU's converters directly for the few names Qt does not accept.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace body {

// The code page that Outlook falls back to when nothing names one.
inline constexpr int kWesternCodePage = 1252;
inline constexpr int kUtf8CodePage = 65001;

// The Windows code page of a MIME / IANA character-set name ("shift_jis",
// "ks_c_5601-1987", "windows-1251", "cp866", "x-mac-roman"...), compared
// without regard to case; 0 when the name is unknown.
int codePageOfCharsetName(QStringView name);

// A character-set name as found in a header or a meta tag, cleaned of quotes,
// a trailing ";" or parameter, line ends and blanks.
QString cleanCharsetName(QStringView raw);

// Decodes 8-bit text of one character set. Undecodable bytes are dropped, one
// at a time, rather than replaced.
class CharsetDecoder {
public:
    static std::optional<CharsetDecoder> forCodePage(int codePage);
    // By code page when the alias table knows the name, else by the ICU name.
    static std::optional<CharsetDecoder> forName(QStringView name);

    QString decode(QByteArrayView bytes) const;
    // Empty optional when the bytes hold a sequence the character set lacks.
    std::optional<QString> decodeStrict(QByteArrayView bytes) const;

    const QByteArray& name() const { return m_name; }

private:
    explicit CharsetDecoder(QByteArray icuName, bool viaQt) : m_name(std::move(icuName)), m_viaQt(viaQt) {}
    static std::optional<CharsetDecoder> forIcuName(const QByteArray& name);
    static std::optional<CharsetDecoder> lookUpCodePage(int codePage);

    QByteArray m_name;
    bool m_viaQt = true;
};

// The decoder of a character-set name; none when the name is unknown.
inline std::optional<CharsetDecoder> DecoderOfCharset(QStringView name)
{
    return CharsetDecoder::forName(name);
}

// Bytes through a decoder; without one, in the fallback code page.
QString DecodeBytes(QByteArrayView bytes, const std::optional<CharsetDecoder>& decoder, int fallbackCodePage);

// Bytes in a code page, with the Western code page in place of one that has no
// decoder. Never fails.
QString decodeCodePage(QByteArrayView bytes, int codePage);

// True when a decoder exists for the code page.
bool isKnownCodePage(int codePage);

}  // namespace body
