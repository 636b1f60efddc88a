/*
 * Reads a mail date by cutting the text into tokens and letting each token fill the first field
 * whose test accepts it, so the order of the fields in the text does not matter. ParseMailDate
 * then combines day, month, year, time and zone into a UTC instant and converts that to local
 * time. When a class of token occurs twice, the later one wins, and tokens that no test accepts
 * are ignored.
 */
#include "engine/body/mail_date.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <utility>

namespace body {
namespace {

constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// The position gives the month number, and IsMonth compares whole tokens, so "Mar" gives 3 while
// "March" is no month.
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Each offset must be a sign and four digits, because IsTimeZone cuts hours and minutes out by
// position, just as it does for a numeric zone.
constexpr std::pair<const char*, const char*> kZones[] = {
    {"A", "+0100"},    {"ACDT", "+1030"}, {"ACST", "+0930"}, {"ADT", "-0300"},  {"AEDT", "+1100"}, {"AEST", "+1000"},
    {"AKDT", "-0800"}, {"AKST", "-0900"}, {"AST", "-0400"},  {"AWDT", "+0900"}, {"AWST", "+0800"}, {"B", "+0200"},
    {"BST", "+0100"},  {"C", "+0300"},    {"CDT", "-0500"},  {"CEDT", "+0200"}, {"CEST", "+0200"}, {"CET", "+0100"},
    {"CST", "-0600"},  {"CXT", "+0700"},  {"D", "+0400"},    {"E", "+0500"},    {"EDT", "-0400"},  {"EEDT", "+0300"},
    {"EEST", "+0300"}, {"EET", "+0200"},  {"EST", "-0500"},  {"F", "+0600"},    {"G", "+0700"},    {"GMT", "+0000"},
    {"H", "+0800"},    {"HAA", "-0300"},  {"HAC", "-0500"},  {"HADT", "-0900"}, {"HAE", "-0400"},  {"HAP", "-0700"},
    {"HAR", "-0600"},  {"HAST", "-1000"}, {"HAT", "-0230"},  {"HAY", "-0800"},  {"HNA", "-0400"},  {"HNC", "-0600"},
    {"HNE", "-0500"},  {"HNP", "-0800"},  {"HNR", "-0700"},  {"HNT", "-0330"},  {"HNY", "-0900"},  {"I", "+0900"},
    {"IST", "+0100"},  {"K", "+1000"},    {"L", "+1100"},    {"M", "+1200"},    {"MDT", "-0600"},  {"MEHSZ", "+0300"},
    {"MESZ", "+0200"}, {"MEZ", "+0100"},  {"MSD", "+0400"},  {"MSK", "+0300"},  {"MST", "-0700"},  {"N", "-0100"},
    {"NDT", "-0230"},  {"NFT", "+1130"},  {"NST", "-0330"},  {"O", "-0200"},    {"P", "-0300"},    {"PDT", "-0700"},
    {"PST", "-0800"},  {"Q", "-0400"},    {"R", "-0500"},    {"S", "-0600"},    {"T", "-0700"},    {"U", "-0800"},
    {"UT", "+0000"},   {"UTC", "+0000"},  {"V", "-0900"},    {"W", "-1000"},    {"WDT", "+0900"},  {"WEDT", "+0100"},
    {"WEST", "+0100"}, {"WET", "+0000"},  {"WST", "+0900"},  {"X", "-1100"},    {"Y", "-1200"},    {"Z", "+0000"},
};

bool isSeparator(QChar c)
{
    // ":" and "+" are left out so that "10:20:30" and "+0100" stay whole. "-" is needed to split
    // "15-Jan-2015", at the price of the sign of "-0500", which ParseMailDate puts back.
    return c == u',' || c == u' ' || c == u'-' || c == u'/' || c == u'.';
}

struct Token {
    QString text;
    // Position in the full text, kept so that the parser can look at the separator before the
    // token.
    qsizetype start;
};

QList<Token> tokens(const QString& text)
{
    QList<Token> out;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isSeparator(text[i]))
            ++i;
        if (i > start)
            out.append(Token{text.mid(start, i - start), start});
    }
    return out;
}

bool isWholeNumber(const QString& token, int& value)
{
    bool ok = false;
    const int n = token.toInt(&ok);
    if (ok)
        value = n;
    return ok;
}

}  // namespace

bool TEMLDate::IsDay(const QString& token, int& day)
{
    // Length is the only limit here: "45" passes as a day and is refused later, when the date is
    // built.
    if (token.size() < 1 || token.size() > 2)
        return false;
    return isWholeNumber(token, day);
}

bool TEMLDate::IsDayOfWeek(const QString& token)
{
    for (const char* name : kDays)
        if (token.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TEMLDate::IsMonth(const QString& token, int& month)
{
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (token.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0) {
            month = int(i) + 1;
            return true;
        }
    return false;
}

bool TEMLDate::IsTime(const QString& token, QTime& time)
{
    // Seconds are required, so "10:20" is no time. The pattern is not tied to the ends of the
    // token, which is why the strict parse below has the last word.
    static const QRegularExpression pattern(QStringLiteral("([0-9]|0[0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"));
    if (!pattern.match(token).hasMatch())
        return false;
    // A token that holds a time but is not one ("10:20:30Z") is no time.
    const QTime parsed = QTime::fromString(token, QStringLiteral("H:mm:ss"));
    if (!parsed.isValid())
        return false;
    time = parsed;
    return true;
}

bool TEMLDate::IsTimeZone(const QString& token, double& offset)
{
    QString offsetText;
    for (const auto& [name, zone] : kZones)
        if (token.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            offsetText = QLatin1String(zone);
            break;
        }
    if (offsetText.isEmpty()) {
        // A zone that is not in the table must be exactly a sign and four more characters.
        if (token.size() != 5 || (token[0] != u'+' && token[0] != u'-'))
            return false;
        offsetText = token;
    }
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = QStringView(offsetText).mid(1, 2).toInt(&hoursOk);
    const int minutes = QStringView(offsetText).mid(3, 2).toInt(&minutesOk);
    // The tests below zero catch a second sign, as in "+-500", where the hours read as -5. A zone
    // of the right shape with unusable numbers, such as "+2500", counts as recognized and means
    // UTC.
    if (!hoursOk || !minutesOk || hours > 23 || minutes > 59 || hours < 0 || minutes < 0) {
        offset = 0;
        return true;
    }
    // A fraction of a day: "-0330" is 3.5 hours, 3.5 / 24 = 0.1458, and the sign is applied
    // afterwards so that it covers the minutes too.
    const double value = (hours + minutes / 60.0) / 24.0;
    offset = offsetText[0] == u'-' ? -value : value;
    return true;
}

bool TEMLDate::IsYear(const QString& token, int& year)
{
    static const QRegularExpression pattern(QStringLiteral("(?:19|20)\\d{2}"));
    if (!pattern.match(token).hasMatch())
        return false;
    // "2015abc" holds a year but is none.
    return isWholeNumber(token, year);
}

void ParseMailDate(const QString& text, QDateTime& dateTime, double& zoneOffset)
{
    // Set before parsing, so that these values stand when the text is incomplete and the function
    // returns early.
    dateTime = QDateTime::currentDateTime();
    zoneOffset = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    std::optional<QTime> time;
    double zone = 0;
    for (const Token& token : tokens(text)) {
        int number = 0;
        QTime clock;
        // The year is tested before the zone. IsMonth can write straight into month because it
        // leaves the value alone when it fails.
        if (TEMLDate::IsDay(token.text, number)) {
            day = number;
        } else if (TEMLDate::IsMonth(token.text, month)) {
        } else if (TEMLDate::IsTime(token.text, clock)) {
            time = clock;
        } else if (TEMLDate::IsYear(token.text, number)) {
            year = number;
        } else {
            // The tokenizer ate the sign of "-0500": it is the separator right
            // before the token, wherever the token stands.
            const bool negative = token.start > 0 && text[token.start - 1] == u'-';
            // A word that is no zone, such as "Thu" or "(EST)", leaves zone as it was, so it does
            // not undo an offset already read.
            TEMLDate::IsTimeZone(negative ? u'-' + token.text : token.text, zone);
        }
    }
    // Zero can mark a missing day, month or year because none of them is ever 0 in a valid date;
    // midnight is a valid time, hence the optional.
    if (!time || day == 0 || month == 0 || year == 0)
        return;
    const QDate date(year, month, day);
    if (!date.isValid())
        throw MailDateError("Invalid argument to date encode");
    // Rounding removes the error of the fraction. For "10:20:30 -0500" this gives -18000000 ms,
    // and subtracting it from 37230000 gives 55230000, which is 15:20:30 UTC.
    const qint64 zoneMs = qRound64(zone * 24.0 * 3600.0 * 1000.0);
    const QDateTime utc =
        QDateTime(date, QTime(0, 0), QTimeZone::utc()).addMSecs(time->msecsSinceStartOfDay() - zoneMs);
    // The local offset of that instant, not of today.
    dateTime = utc.toLocalTime();
    zoneOffset = zone;
}

}  // namespace body
