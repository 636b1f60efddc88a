/*
 * Maps Windows code page numbers and charset names to converters, and decodes bytes with them. A
 * name is normalised and becomes a code page through the alias table or the number it contains; a
 * code page becomes an ICU name, which CharsetDecoder opens through Qt when Qt accepts it, or else
 * through ICU directly. Each decode call opens its own converter, so no conversion state passes
 * from one call to the next. forCodePage remembers its lookups per thread, failures included.
 * Strict decoding reports malformed input as an empty optional, while lenient decoding returns
 * what text it can.
 */
#include "engine/body/code_page.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <array>
#include <memory>

namespace body {
namespace {

// Several code pages may share a name, as 50220, 50221 and 50222 share ISO-2022-JP, but a code
// page should have one row, since icuNameOfCodePage stops at the first match.
struct CodePageName {
    int codePage;
    const char* icuName;
};

// Windows code page -> a name that ICU (through Qt or directly) accepts.
// clang-format off
constexpr std::array kCodePageNames{
    CodePageName{37, "ibm-37"},          CodePageName{437, "IBM437"},
    CodePageName{500, "ibm-500"},        CodePageName{708, "ISO-8859-6"},
    CodePageName{720, "ibm-720"},        CodePageName{737, "ibm-737"},
    CodePageName{775, "IBM775"},         CodePageName{850, "IBM850"},
    CodePageName{852, "IBM852"},         CodePageName{855, "IBM855"},
    CodePageName{857, "IBM857"},         CodePageName{858, "IBM00858"},
    CodePageName{860, "IBM860"},         CodePageName{861, "IBM861"},
    CodePageName{862, "IBM862"},         CodePageName{863, "IBM863"},
    CodePageName{864, "IBM864"},         CodePageName{865, "IBM865"},
    CodePageName{866, "IBM866"},         CodePageName{869, "IBM869"},
    CodePageName{874, "windows-874"},    CodePageName{875, "ibm-875"},
    CodePageName{932, "windows-932"},    CodePageName{936, "windows-936"},
    CodePageName{949, "windows-949"},    CodePageName{950, "windows-950"},
    CodePageName{1026, "ibm-1026"},      CodePageName{1047, "ibm-1047"},
    CodePageName{1200, "UTF-16LE"},      CodePageName{1201, "UTF-16BE"},
    CodePageName{1250, "windows-1250"},  CodePageName{1251, "windows-1251"},
    CodePageName{1252, "windows-1252"},  CodePageName{1253, "windows-1253"},
    CodePageName{1254, "windows-1254"},  CodePageName{1255, "windows-1255"},
    CodePageName{1256, "windows-1256"},  CodePageName{1257, "windows-1257"},
    CodePageName{1258, "windows-1258"},  CodePageName{1361, "johab"},
    CodePageName{10000, "macintosh"},    CodePageName{10004, "x-mac-arabic"},
    CodePageName{10005, "x-mac-hebrew"}, CodePageName{10006, "x-mac-greek"},
    CodePageName{10007, "x-mac-cyrillic"}, CodePageName{10029, "x-mac-centraleurroman"},
    CodePageName{10079, "x-mac-icelandic"}, CodePageName{10081, "x-mac-turkish"},
    CodePageName{12000, "UTF-32LE"},     CodePageName{12001, "UTF-32BE"},
    CodePageName{20127, "US-ASCII"},     CodePageName{20866, "KOI8-R"},
    // 20878 is not a Windows code page; some tables use it for KOI8-R.
    CodePageName{20878, "KOI8-R"},       CodePageName{20932, "EUC-JP"},
    CodePageName{20936, "GB2312"},       CodePageName{21866, "KOI8-U"},
    CodePageName{28591, "ISO-8859-1"},   CodePageName{28592, "ISO-8859-2"},
    CodePageName{28593, "ISO-8859-3"},   CodePageName{28594, "ISO-8859-4"},
    CodePageName{28595, "ISO-8859-5"},   CodePageName{28596, "ISO-8859-6"},
    CodePageName{28597, "ISO-8859-7"},   CodePageName{28598, "ISO-8859-8"},
    CodePageName{28599, "ISO-8859-9"},   CodePageName{28600, "ISO-8859-10"},
    CodePageName{28603, "ISO-8859-13"},  CodePageName{28604, "ISO-8859-14"},
    CodePageName{28605, "ISO-8859-15"},  CodePageName{28606, "ISO-8859-16"},
    CodePageName{38598, "ISO-8859-8-I"}, CodePageName{50220, "ISO-2022-JP"},
    CodePageName{50221, "ISO-2022-JP"},  CodePageName{50222, "ISO-2022-JP"},
    CodePageName{50225, "ISO-2022-KR"},  CodePageName{50227, "ISO-2022-CN"},
    CodePageName{51932, "EUC-JP"},       CodePageName{51936, "GB2312"},
    CodePageName{51949, "EUC-KR"},       CodePageName{51950, "Big5"},
    CodePageName{52936, "HZ-GB-2312"},   CodePageName{54936, "GB18030"},
    CodePageName{65000, "UTF-7"},        CodePageName{65001, "UTF-8"},
};
// clang-format on

struct CharsetAlias {
    // Must be lower case without outer blanks, since codePageOfCharsetName looks up a trimmed,
    // lowered key. If a name were repeated, the later row would replace the earlier one in the
    // hash.
    const char* name;
    int codePage;
};

// MIME and IANA names that do not follow one of the numbered forms read by
// numberedCodePage() below.
// clang-format off
constexpr std::array kCharsetAliases{
    CharsetAlias{"us-ascii", 20127},         CharsetAlias{"ascii", 20127},
    CharsetAlias{"ansi_x3.4-1968", 20127},   CharsetAlias{"us", 20127},
    CharsetAlias{"latin1", 28591},           CharsetAlias{"l1", 28591},
    CharsetAlias{"latin2", 28592},           CharsetAlias{"l2", 28592},
    CharsetAlias{"latin3", 28593},           CharsetAlias{"latin4", 28594},
    CharsetAlias{"cyrillic", 28595},         CharsetAlias{"arabic", 28596},
    CharsetAlias{"greek", 28597},            CharsetAlias{"hebrew", 28598},
    CharsetAlias{"latin5", 28599},           CharsetAlias{"latin9", 28605},
    CharsetAlias{"utf-8", 65001},            CharsetAlias{"utf8", 65001},
    CharsetAlias{"unicode-1-1-utf-8", 65001}, CharsetAlias{"unicode-2-0-utf-8", 65001},
    CharsetAlias{"x-unicode20utf8", 65001},  CharsetAlias{"utf-7", 65000},
    CharsetAlias{"unicode-1-1-utf-7", 65000}, CharsetAlias{"utf-16", 1200},
    CharsetAlias{"utf-16le", 1200},          CharsetAlias{"unicode", 1200},
    CharsetAlias{"utf-16be", 1201},          CharsetAlias{"unicodefffe", 1201},
    CharsetAlias{"utf-32", 12000},           CharsetAlias{"utf-32le", 12000},
    CharsetAlias{"utf-32be", 12001},
    CharsetAlias{"shift_jis", 932},          CharsetAlias{"shift-jis", 932},
    CharsetAlias{"x-shift-jis", 932},        CharsetAlias{"x-sjis", 932},
    CharsetAlias{"sjis", 932},               CharsetAlias{"ms_kanji", 932},
    CharsetAlias{"csshiftjis", 932},         CharsetAlias{"windows-31j", 932},
    CharsetAlias{"euc-jp", 51932},           CharsetAlias{"x-euc-jp", 51932},
    CharsetAlias{"x-euc", 51932},            CharsetAlias{"cseucpkdfmtjapanese", 51932},
    CharsetAlias{"iso-2022-jp", 50220},      CharsetAlias{"csiso2022jp", 50221},
    CharsetAlias{"gb2312", 936},             CharsetAlias{"gbk", 936},
    CharsetAlias{"x-gbk", 936},              CharsetAlias{"csgb2312", 936},
    CharsetAlias{"gb_2312-80", 936},         CharsetAlias{"chinese", 936},
    CharsetAlias{"euc-cn", 936},             CharsetAlias{"x-euc-cn", 936},
    CharsetAlias{"gb18030", 54936},          CharsetAlias{"hz-gb-2312", 52936},
    CharsetAlias{"big5", 950},               CharsetAlias{"x-big5", 950},
    CharsetAlias{"cn-big5", 950},            CharsetAlias{"csbig5", 950},
    CharsetAlias{"ces_big5", 950},           CharsetAlias{"big5-hkscs", 950},
    CharsetAlias{"ks_c_5601-1987", 949},     CharsetAlias{"ks_c_5601", 949},
    CharsetAlias{"ks_c_5601-1989", 949},     CharsetAlias{"ksc_5601", 949},
    CharsetAlias{"ksc5601", 949},            CharsetAlias{"korean", 949},
    CharsetAlias{"csksc56011987", 949},      CharsetAlias{"euc-kr", 51949},
    CharsetAlias{"x-euc-kr", 51949},         CharsetAlias{"cseuckr", 51949},
    CharsetAlias{"iso-2022-kr", 50225},      CharsetAlias{"iso2022_kr", 50225},
    CharsetAlias{"csiso2022kr", 50225},      CharsetAlias{"johab", 1361},
    CharsetAlias{"koi8-r", 20866},           CharsetAlias{"x-koi8-r", 20866},
    CharsetAlias{"koi8", 20866},             CharsetAlias{"x-koi8", 20866},
    CharsetAlias{"cskoi8r", 20866},          CharsetAlias{"koi8-u", 21866},
    CharsetAlias{"koi8-ru", 21866},          CharsetAlias{"tis-620", 874},
    CharsetAlias{"iso-8859-11", 874},        CharsetAlias{"dos-874", 874},
    CharsetAlias{"dos-862", 862},            CharsetAlias{"dos-720", 720},
    CharsetAlias{"cp866", 866},              CharsetAlias{"macintosh", 10000},
    CharsetAlias{"mac", 10000},              CharsetAlias{"x-mac-roman", 10000},
    CharsetAlias{"x-mac-cyrillic", 10007},   CharsetAlias{"x-mac-greek", 10006},
    CharsetAlias{"x-mac-ce", 10029},         CharsetAlias{"x-mac-turkish", 10081},
    CharsetAlias{"asmo-708", 708},           CharsetAlias{"iso-8859-8-i", 38598},
    CharsetAlias{"logical", 38598},          CharsetAlias{"visual", 28598},
};
// clang-format on

QString lowered(QStringView name)
{
    return name.trimmed().toString().toLower();
}

// "windows-1251", "cp1251", "x-cp1251", "ibm866", "ibm-866", "ms936",
// "iso-8859-5", "iso_8859-5:1988", "iso8859-5".
int numberedCodePage(const QString& name)
{
    // The whole rest of the name must be a positive number. For cp866abc the parse fails, and for
    // win-1251 it reads -1251; both give 0.
    auto digitsAfter = [&](qsizetype start) -> int {
        bool ok = false;
        const int n = QStringView(name).mid(start).toInt(&ok);
        return ok && n > 0 ? n : 0;
    };
    // A prefix that matches without a usable number does not end the search, so the later prefixes
    // still get their turn. The number is not checked against any table: cp99999 gives 99999, and
    // only forCodePage tells whether a converter exists for it.
    for (const char* prefix : {"windows-", "x-cp", "cp", "ibm-", "ibm", "ms", "win"}) {
        if (name.startsWith(QLatin1String(prefix)))
            if (const int n = digitsAfter(qsizetype(qstrlen(prefix))))
                return n;
    }
    for (const char* prefix : {"iso-8859-", "iso_8859-", "iso8859-", "iso8859_"}) {
        if (!name.startsWith(QLatin1String(prefix)))
            continue;
        QStringView part = QStringView(name).mid(qsizetype(qstrlen(prefix)));
        // Drops a trailing year: iso_8859-5:1988 leaves 5, which gives 28595.
        if (const qsizetype colon = part.indexOf(u':'); colon >= 0)
            part = part.left(colon);
        bool ok = false;
        const int n = part.toInt(&ok);
        // A part such as 8-i is no number and ends here. The name iso-8859-8-i still resolves,
        // because its alias is found before this function is called.
        if (!ok)
            return 0;
        // Part 11 breaks the pattern of 28590 plus the part: like the alias iso-8859-11, it maps
        // to the Thai code page 874.
        if (n == 11)
            return 874;
        if (n >= 1 && n <= 10)
            return 28590 + n;
        // Part 15 gives 28605. Part 12 lies between the two ranges, matches no other prefix and
        // ends as 0.
        if (n >= 13 && n <= 16)
            return 28590 + n;
    }
    return 0;
}

// Null says only that the table has no row; lookUpCodePage then tries names built from the number.
const char* icuNameOfCodePage(int codePage)
{
    for (const CodePageName& row : kCodePageNames)
        if (row.codePage == codePage)
            return row.icuName;
    return nullptr;
}

// Lets unique_ptr close the converter on each way out of icuDecode, early failures included.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// U_FAILURE is true for errors but not for warnings, so a converter opened with a warning is kept.
// A null result means that ICU could not open the name.
ConverterPtr openIcu(const QByteArray& name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(name.constData(), &status));
    if (U_FAILURE(status))
        conv.reset();
    return conv;
}

// ICU conversion with undecodable sequences skipped (or, when strict, an error).
std::optional<QString> icuDecode(const QByteArray& name, QByteArrayView bytes, bool strict)
{
    ConverterPtr conv = openIcu(name);
    if (!conv)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // By default ICU writes a substitution character for a bad sequence. STOP ends the conversion
    // with an error status instead, and SKIP drops the sequence and goes on.
    ucnv_setToUCallBack(conv.get(), strict ? UCNV_TO_U_CALLBACK_STOP : UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr,
                        nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    QString out;
    // Starts with two UTF-16 units per byte, so 10 bytes get 22 units, then 44 if ICU asks for
    // more. The extra 2 keep the size above zero for empty input, so that doubling still grows it.
    out.resize(bytes.size() * 2 + 2);
    const char* source = bytes.data();
    const char* sourceEnd = source + bytes.size();
    UChar* target = reinterpret_cast<UChar*>(out.data());
    UChar* targetEnd = target + out.size();
    for (;;) {
        // ICU functions return at once when handed a failed status, so the overflow of the
        // previous round has to be cleared first.
        status = U_ZERO_ERROR;
        // ICU advances source and target itself, so the next round resumes where this one stopped.
        // The flush argument is true because the input is complete: a sequence cut short at the
        // end then counts as malformed.
        ucnv_toUnicode(conv.get(), &target, targetEnd, &source, sourceEnd, nullptr, true, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        // Resizing may move the buffer, so the position is kept as a count and both pointers are
        // rebuilt from the new data.
        const qsizetype used = target - reinterpret_cast<UChar*>(out.data());
        out.resize(out.size() * 2);
        target = reinterpret_cast<UChar*>(out.data()) + used;
        targetEnd = reinterpret_cast<UChar*>(out.data()) + out.size();
    }
    if (U_FAILURE(status))
        return std::nullopt;
    // Only the units before target were written; the rest of the buffer is spare room.
    out.truncate(target - reinterpret_cast<UChar*>(out.data()));
    return out;
}

}  // namespace

// Aliases are tried before the numbered forms, so a name listed there gets its table value
// whatever number it contains. The result is 0 for an empty or unrecognised name, and a nonzero
// result does not promise that a converter exists.
int codePageOfCharsetName(QStringView name)
{
    const QString key = lowered(name);
    if (key.isEmpty())
        return 0;
    // Filled on the first call and only read afterwards, so threads can share it without a lock.
    static const QHash<QString, int> aliases = [] {
        QHash<QString, int> map;
        for (const CharsetAlias& a : kCharsetAliases)
            map.insert(QString::fromLatin1(a.name), a.codePage);
        return map;
    }();
    if (const auto it = aliases.constFind(key); it != aliases.constEnd())
        return *it;
    return numberedCodePage(key);
}

// Reduces a raw charset value to the bare name: "utf-8"; format=flowed becomes utf-8. Letter case
// is kept, since the lookups lower the name themselves.
QString cleanCharsetName(QStringView raw)
{
    static const QRegularExpression end(QStringLiteral("[;\\r\\n]"));
    QString name = raw.toString();
    if (const qsizetype cut = name.indexOf(end); cut >= 0)
        name.truncate(cut);
    // Quotes go before the trim, so blanks just inside them are removed as well.
    name.remove(u'"').remove(u'\'');
    return name.trimmed();
}

// Tests the name by opening a converter and discarding it. The flag records which route accepted
// the name, so that decode and decodeStrict open it the same way later.
std::optional<CharsetDecoder> CharsetDecoder::forIcuName(const QByteArray& name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (QStringDecoder(name.constData()).isValid())
        return CharsetDecoder(name, true);
    if (openIcu(name))
        return CharsetDecoder(name, false);
    return std::nullopt;
}

std::optional<CharsetDecoder> CharsetDecoder::forCodePage(int codePage)
{
    if (codePage <= 0)
        return std::nullopt;
    // Looking a converter up opens it; bodies ask for the same few often.
    thread_local QHash<int, std::optional<CharsetDecoder>> cache;
    // An entry that holds an empty optional is a hit too, so an unsupported code page is looked up
    // only once per thread.
    if (const auto it = cache.constFind(codePage); it != cache.constEnd())
        return *it;
    // The entry is copied out, so the caller's decoder does not depend on later changes to the
    // hash. lookUpCodePage must not call forCodePage, or it would change the cache while this
    // insertion is being prepared.
    return *cache.insert(codePage, lookUpCodePage(codePage));
}

// The table's name goes first, and names built from the number follow if it is absent or refused.
// Code page 1140, which has no row, is tried as ibm-1140, then cp1140, then windows-1140.
std::optional<CharsetDecoder> CharsetDecoder::lookUpCodePage(int codePage)
{
    if (const char* known = icuNameOfCodePage(codePage))
        if (auto decoder = forIcuName(QByteArray(known)))
            return decoder;
    // IBM and other numbered code pages that ICU knows by number.
    for (const char* prefix : {"ibm-", "cp", "windows-"})
        if (auto decoder = forIcuName(QByteArray(prefix) + QByteArray::number(codePage)))
            return decoder;
    return std::nullopt;
}

// Going through the code page first gives a MIME name its Windows reading: gb2312 becomes 936,
// whose table name is windows-936. A name without a code page, or whose code page has no
// converter, is offered to ICU as it stands.
std::optional<CharsetDecoder> CharsetDecoder::forName(QStringView name)
{
    if (const int codePage = codePageOfCharsetName(name))
        if (auto decoder = forCodePage(codePage))
            return decoder;
    const QString key = lowered(name);
    // Only plain names reach ICU's alias lookup.
    for (QChar c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_' && c != u'.' && c != u':')
            return std::nullopt;
    // The loop has let only ASCII through, so toLatin1 loses nothing. An empty name passes the
    // loop and is turned away by forIcuName.
    return forIcuName(key.toLatin1());
}

// Qt's text is kept only if it met no error. Otherwise ICU converts all the bytes afresh and skips
// the bad sequences, so Qt's replacement characters do not reach the caller.
QString CharsetDecoder::decode(QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return {};
    if (m_viaQt) {
        QStringDecoder decoder(m_name.constData());
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    return icuDecode(m_name, bytes, false).value_or(QString());
}

std::optional<QString> CharsetDecoder::decodeStrict(QByteArrayView bytes) const
{
    // Empty input is valid text, so it gives an empty string and not the empty optional that means
    // failure.
    if (bytes.isEmpty())
        return QString();
    if (m_viaQt) {
        // Stateless: a sequence cut short at the end is an error, not a
        // state kept for bytes that never come.
        QStringDecoder decoder(m_name.constData(), QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return icuDecode(m_name, bytes, true);
}

// The fallback code page counts only when there is no decoder; a given decoder's result stands
// even if it is empty.
QString DecodeBytes(QByteArrayView bytes, const std::optional<CharsetDecoder>& decoder, int fallbackCodePage)
{
    return decoder ? decoder->decode(bytes) : decodeCodePage(bytes, fallbackCodePage);
}

// A code page without a converter, zero and negative numbers included, is read as the Western one,
// so the caller gets text and no sign that the code page was replaced.
QString decodeCodePage(QByteArrayView bytes, int codePage)
{
    if (auto decoder = CharsetDecoder::forCodePage(codePage))
        return decoder->decode(bytes);
    return CharsetDecoder::forCodePage(kWesternCodePage)->decode(bytes);
}

// The answer goes through forCodePage's cache, so checking a code page and then decoding with it
// on the same thread costs one lookup.
bool isKnownCodePage(int codePage)
{
    return CharsetDecoder::forCodePage(codePage).has_value();
}

}  // namespace body
