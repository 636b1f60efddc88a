#include "platform/rdo/own_mail_form.h"

#include <QByteArrayView>

#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace rdo {

namespace {

bool isAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The value of each base64 character; -1 for every other byte.
constexpr std::array<std::int8_t, 256> kBase64Values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

// Words of letters, digits, '-' and '_' with single spaces between them:
// text no RFC 2047 or RFC 5322 reading changes (no encoded word, no quote,
// comment, special or folding white space).
bool isPlainPhrase(QByteArrayView text)
{
    if (text.isEmpty() || text.front() == ' ' || text.back() == ' ')
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' ? text[i - 1] == ' ' : !(isAlnum(c) || c == '-' || c == '_'))
            return false;
    }
    return true;
}

// Printable ASCII with single spaces and no encoded word: an unstructured
// value that decodes to itself.
bool isPlainText(QByteArrayView text)
{
    if (text.isEmpty() || text.front() == ' ' || text.back() == ' ' || text.contains("=?"))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' ? text[i - 1] == ' ' : (c < 0x21 || c > 0x7E))
            return false;
    }
    return true;
}

// A label of the domain in punycode ("xn--"), which GMime reads as the
// Unicode name it stands for.
bool hasPunycodeLabel(QByteArrayView domain)
{
    for (qsizetype start = 0; start < domain.size();) {
        qsizetype end = domain.indexOf('.', start);
        if (end < 0)
            end = domain.size();
        const QByteArrayView label = domain.sliced(start, end - start);
        if (label.size() >= 4 && label.first(4).compare("xn--", Qt::CaseInsensitive) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// local@domain of dot-separated runs of letters, digits and "-_+%" (local) or
// letters, digits and '-' (domain), no label of the domain in punycode.
bool isPlainAddress(QByteArrayView address)
{
    const qsizetype at = address.indexOf('@');
    if (at <= 0 || at != address.lastIndexOf('@'))
        return false;
    auto dotted = [](QByteArrayView part, bool local) {
        if (part.isEmpty() || part.front() == '.' || part.back() == '.' || part.contains(".."))
            return false;
        for (const char c : part) {
            if (!(isAlnum(c) || c == '.' || c == '-' || (local && (c == '_' || c == '+' || c == '%'))))
                return false;
        }
        return true;
    };
    return dotted(address.first(at), true) && dotted(address.sliced(at + 1), false) &&
           !hasPunycodeLabel(address.sliced(at + 1));
}

bool readFrom(QByteArrayView value, OwnMailForm& mail)
{
    if (!value.endsWith('>')) {
        if (!isPlainAddress(value))
            return false;
        mail.fromAddress = value.toByteArray();
        return true;
    }
    const qsizetype open = value.indexOf(" <");
    if (open <= 0 || !isPlainPhrase(value.first(open)) || !isPlainAddress(value.sliced(open + 2).chopped(1)))
        return false;
    mail.fromName = value.first(open).toByteArray();
    mail.fromAddress = value.sliced(open + 2).chopped(1).toByteArray();
    return true;
}

int digits(QByteArrayView text, qsizetype from, qsizetype count)
{
    if (from + count > text.size())
        return -1;
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

// "Ddd, D Mon YYYY HH:MM:SS +HHMM" (RFC 5322 3.3 without its obsolete and
// optional forms), a plain date of the years any reader agrees on.
std::optional<std::int64_t> readDate(QByteArrayView value)
{
    static constexpr std::array<const char*, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (value.size() < 30 || value[3] != ',' || value[4] != ' ')
        return std::nullopt;
    bool knownDay = false;
    for (const char* day : kDays)
        knownDay = knownDay || value.first(3) == QByteArrayView(day);
    const qsizetype dayDigits = value[6] == ' ' ? 1 : 2;
    const int day = digits(value, 5, dayDigits);
    qsizetype pos = 5 + dayDigits;
    if (!knownDay || day < 1 || value.size() != pos + 24 || value[pos] != ' ' || value[pos + 4] != ' ')
        return std::nullopt;
    int month = 0;
    for (int m = 0; m < 12; ++m) {
        if (value.sliced(pos + 1, 3) == QByteArrayView(kMonths[m]))
            month = m + 1;
    }
    pos += 5;
    const int year = digits(value, pos, 4);
    const int hour = digits(value, pos + 5, 2);
    const int minute = digits(value, pos + 8, 2);
    const int second = digits(value, pos + 11, 2);
    const char sign = value[pos + 14];
    const int zoneHours = digits(value, pos + 15, 2);
    const int zoneMinutes = digits(value, pos + 17, 2);
    static constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 0 || year < 1970 || year > 2999 || value[pos + 4] != ' ' || value[pos + 7] != ':' ||
        value[pos + 10] != ':' || value[pos + 13] != ' ' || (sign != '+' && sign != '-') || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59 || zoneHours < 0 || zoneHours > 14 || zoneMinutes < 0 ||
        zoneMinutes > 59 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap))
        return std::nullopt;
    const std::int64_t zone = (std::int64_t{zoneHours} * 3600 + std::int64_t{zoneMinutes} * 60) *
                              (sign == '-' ? -1 : 1);
    return daysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second -
           zone;
}

// The bytes of base64 lines, padding only at their end; null for any other
// byte, for a count of characters that is no multiple of 4, or for text after
// the padding.
std::optional<QByteArray> decodeBase64Lines(std::span<const QByteArrayView> lines)
{
    qsizetype chars = 0;
    for (const QByteArrayView line : lines)
        chars += line.size();
    QByteArray out(chars / 4 * 3 + 3, Qt::Uninitialized);
    char* o = out.data();
    std::uint32_t bits = 0;
    int count = 0;  // characters of the quantum begun
    int padding = 0;
    for (const QByteArrayView line : lines) {
        const auto* in = reinterpret_cast<const unsigned char*>(line.data());
        const auto* end = in + line.size();
        while (in < end) {
            // Whole quanta at a time where one begins.
            if (count == 0 && !padding && end - in >= 4) {
                // The table is signed on purpose: -1 marks a byte outside the
                // alphabet, and widening keeps it -1.
                // NOLINTBEGIN(bugprone-signed-char-misuse)
                const int a = kBase64Values[in[0]];
                const int b = kBase64Values[in[1]];
                const int c = kBase64Values[in[2]];
                const int d = kBase64Values[in[3]];
                // NOLINTEND(bugprone-signed-char-misuse)
                if ((a | b | c | d) >= 0) {
                    const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) |
                                            (std::uint32_t(c) << 6) | std::uint32_t(d);
                    o[0] = static_cast<char>(v >> 16);
                    o[1] = static_cast<char>(v >> 8);
                    o[2] = static_cast<char>(v);
                    o += 3;
                    in += 4;
                    continue;
                }
            }
            const unsigned char ch = *in++;
            if (ch == '=' && count >= 2 && count + padding < 4) {
                ++padding;
                continue;
            }
            const int v = kBase64Values[ch];  // NOLINT(bugprone-signed-char-misuse): -1 is meant to stay -1
            if (v < 0 || padding)
                return std::nullopt;
            bits = (bits << 6) | static_cast<std::uint32_t>(v);
            if (++count == 4) {
                o[0] = static_cast<char>(bits >> 16);
                o[1] = static_cast<char>(bits >> 8);
                o[2] = static_cast<char>(bits);
                o += 3;
                count = 0;
            }
        }
    }
    if (padding ? count + padding != 4 : count != 0)
        return std::nullopt;
    if (padding) {
        bits <<= 6 * padding;
        *o++ = static_cast<char>(bits >> 16);
        if (padding == 1)
            *o++ = static_cast<char>(bits >> 8);
    }
    out.truncate(o - out.data());
    return out;
}

bool isPartHead(QByteArrayView line, const char* subtype)
{
    return line == QByteArray("Content-Type: text/") + subtype + "; charset=\"utf-8\"";
}

constexpr QByteArrayView kBase64Encoding = "Content-Transfer-Encoding: base64";

// One part of the alternative from `at`: its two headers, a blank line and
// its base64 lines up to the next boundary line.
std::optional<QByteArray> readPart(std::span<const QByteArrayView> lines, qsizetype& at, const char* subtype)
{
    const auto count = static_cast<qsizetype>(lines.size());
    if (at + 3 > count || !isPartHead(lines[at], subtype) || lines[at + 1] != kBase64Encoding ||
        !lines[at + 2].isEmpty())
        return std::nullopt;
    at += 3;
    const qsizetype start = at;
    while (at < count && !lines[at].startsWith("--"))
        ++at;
    if (at == count)
        return std::nullopt;
    return decodeBase64Lines(lines.subspan(std::size_t(start), std::size_t(at - start)));
}

}  // namespace

std::optional<OwnMailForm> readOwnMailForm(const QByteArray& eml)
{
    // Lines that each end in CRLF. A CR or NUL inside a line fails the
    // checks of whatever part of the mail the line belongs to.
    if (!eml.endsWith("\r\n"))
        return std::nullopt;
    std::vector<QByteArrayView> lines;
    lines.reserve(static_cast<std::size_t>(eml.size() / 64 + 16));
    const char* const data = eml.constData();
    for (qsizetype start = 0; start < eml.size();) {
        const auto* lf = static_cast<const char*>(std::memchr(data + start, '\n', std::size_t(eml.size() - start)));
        const qsizetype end = lf - data;
        if (end <= start || data[end - 1] != '\r')
            return std::nullopt;
        lines.emplace_back(data + start, end - 1 - start);
        start = end + 1;
    }
    const auto lineCount = static_cast<qsizetype>(lines.size());

    OwnMailForm mail;
    bool seen[6] = {};
    bool multipart = false;
    const char* subtype = nullptr;
    QByteArray boundary;
    qsizetype at = 0;
    for (; at < lineCount && !lines[at].isEmpty(); ++at) {
        const QByteArrayView line = lines[at];
        mail.headers += line.toByteArray() + '\n';
        static constexpr std::array<QByteArrayView, 6> kNames = {
            "From: ", "Subject: ", "Date: ", "MIME-Version: ", "Content-Type: ", "Content-Transfer-Encoding: "};
        std::size_t field = 0;
        while (field < kNames.size() && !line.startsWith(kNames[field]))
            ++field;
        if (field == kNames.size() || seen[field])
            return std::nullopt;
        seen[field] = true;
        const QByteArrayView value = line.sliced(kNames[field].size());
        switch (field) {
        case 0:
            if (!readFrom(value, mail))
                return std::nullopt;
            break;
        case 1:
            if (!isPlainText(value))
                return std::nullopt;
            mail.subject = value.toByteArray();
            break;
        case 2:
            if (!(mail.date = readDate(value)))
                return std::nullopt;
            break;
        case 3:
            if (value != "1.0")
                return std::nullopt;
            break;
        case 4:
            if (value == "multipart/alternative;") {
                // Its boundary on the folded line after it.
                constexpr QByteArrayView kBoundary = "\tboundary=\"";
                // The quote that closes the boundary is not the one that opens it.
                if (at + 1 >= lineCount || lines[at + 1].size() <= kBoundary.size() ||
                    !lines[at + 1].startsWith(kBoundary) || !lines[at + 1].endsWith('"'))
                    return std::nullopt;
                boundary = lines[at + 1].sliced(kBoundary.size()).chopped(1).toByteArray();
                if (boundary.isEmpty() || boundary.size() > 70)
                    return std::nullopt;
                for (const char c : boundary) {
                    if (!(isAlnum(c) || c == '-' || c == '_' || c == '=' || c == '.'))
                        return std::nullopt;
                }
                mail.headers += lines[++at].toByteArray() + '\n';
                multipart = true;
            } else if (isPartHead(line, "plain")) {
                subtype = "plain";
            } else if (isPartHead(line, "html")) {
                subtype = "html";
            } else {
                return std::nullopt;
            }
            break;
        case 5:
            if (line != kBase64Encoding)
                return std::nullopt;
            break;
        }
    }
    if (at == lineCount || (!multipart && !subtype) || (multipart == seen[5]))
        return std::nullopt;
    ++at;

    if (!multipart) {
        // The rest is the one part's base64.
        std::optional<QByteArray> content = decodeBase64Lines(
            std::span<const QByteArrayView>(lines).subspan(std::size_t(at)));
        if (!content)
            return std::nullopt;
        (subtype == QByteArrayView("plain") ? mail.text : mail.html) = std::move(content);
        return mail;
    }

    // A preamble without boundary-like lines, the plain part, the HTML part,
    // the closing boundary and nothing after it.
    const QByteArray open = "--" + boundary;
    for (; at < lineCount && !lines[at].startsWith("--"); ++at) {
        if (lines[at].contains('\r') || lines[at].contains('\0'))
            return std::nullopt;
    }
    if (at == lineCount || lines[at] != open)
        return std::nullopt;
    ++at;
    mail.text = readPart(lines, at, "plain");
    if (!mail.text || lines[at] != open)
        return std::nullopt;
    ++at;
    mail.html = readPart(lines, at, "html");
    if (!mail.html || lines[at] != open + "--" || at + 1 != lineCount)
        return std::nullopt;
    return mail;
}

}  // namespace rdo
