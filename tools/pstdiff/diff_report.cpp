/*
 * Turns a finished store comparison into plain text for a reader. Item totals come first, then a
 * table of counts for each property family, the differences found, the folders left out by the
 * filter, and the items without a counterpart. Properties are written through PropertyKey::text,
 * which puts known names in place of property set GUIDs, and example values are shortened to fit a
 * line. Nothing is compared or counted anew here, and the comparison is not changed.
 */
#include "tools/pstdiff/diff_report.h"

#include "platform/mapi_tags/property_type_traits.h"

#include <QUuid>

namespace pstdiff {

namespace {

// The GUID is written in lower case without braces, because setName compares it case-sensitively
// with QUuid's text in that form.
struct KnownSet {
    const char* guid;
    const char* name;
};

// Property sets of [MS-OXPROPS] 1.3.2.
constexpr KnownSet kSets[] = {
    {"00020329-0000-0000-c000-000000000046", "PS_PUBLIC_STRINGS"},
    {"00020328-0000-0000-c000-000000000046", "PS_MAPI"},
    {"00020386-0000-0000-c000-000000000046", "PS_INTERNET_HEADERS"},
    {"00062008-0000-0000-c000-000000000046", "PSETID_Common"},
    {"00062004-0000-0000-c000-000000000046", "PSETID_Address"},
    {"00062002-0000-0000-c000-000000000046", "PSETID_Appointment"},
    {"6ed8da90-450b-101b-98da-00aa003f1305", "PSETID_Meeting"},
    {"00062003-0000-0000-c000-000000000046", "PSETID_Task"},
    {"0006200a-0000-0000-c000-000000000046", "PSETID_Log"},
    {"0006200e-0000-0000-c000-000000000046", "PSETID_Note"},
    {"00062040-0000-0000-c000-000000000046", "PSETID_Sharing"},
    {"23239608-685d-4732-9c55-4c95cb4e8e33", "PSETID_XmlExtractedEntities"},
    {"96357f7f-59e1-47d0-99a7-46515c183b54", "PSETID_Attachment"},
    {"41f28f13-83f4-4114-a584-eedb5a6b0bff", "PSETID_Messaging"},
    {"33eba41f-7aa8-422e-be7b-79e1a98e54b3", "PSETID_CalendarAssistant"},
    {"11000e07-b51b-40d6-af21-caa85edab1d0", "PSETID_UnifiedMessaging"},
    {"00062041-0000-0000-c000-000000000046", "PSETID_AirSync"},
};

// Returns the known name of a property set, the GUID in braces if it is not in the table, or "?"
// if the bytes are not 16 long and so cannot be a GUID.
QString setName(const QByteArray& guid)
{
    if (guid.size() != 16)
        return QStringLiteral("?");
    const QString text = QUuid::fromRfc4122(QByteArray(guid).left(16)).toString(QUuid::WithoutBraces);
    // The stored GUID is little-endian in its first three fields.
    QByteArray swapped = guid;
    // fromRfc4122 expects big-endian fields, so the fields of 4, 2 and 2 bytes are reversed; the
    // last eight bytes are already in order. Stored 29 03 02 00 becomes 00020329, the start of
    // PS_PUBLIC_STRINGS.
    std::reverse(swapped.begin(), swapped.begin() + 4);
    std::reverse(swapped.begin() + 4, swapped.begin() + 6);
    std::reverse(swapped.begin() + 6, swapped.begin() + 8);
    const QString name = QUuid::fromRfc4122(swapped).toString(QUuid::WithoutBraces);
    for (const KnownSet& set : kSets)
        if (name == QLatin1String(set.guid))
            return QLatin1String(set.name);
    Q_UNUSED(text);
    return QLatin1Char('{') + name + QLatin1Char('}');
}

// Writes at most limit lines and then one line with the number left over: five lines with a limit
// of 2 give two lines and "3 more". A limit of 0 gives only the count, a negative one is never
// reached and lists everything, and an empty list gives no text.
QString list(const std::vector<QString>& lines, int limit, const QString& label)
{
    QString out;
    int shown = 0;
    for (const QString& line : lines) {
        if (shown++ == limit) {
            out += QStringLiteral("  %1: %2 more\n").arg(label).arg(lines.size() - limit);
            break;
        }
        // Both texts go into one arg() call, so that a "%1" inside an item's text is not taken for
        // a placeholder.
        out += QStringLiteral("  %1: %2\n").arg(label, line);
    }
    return out;
}

// A value in a line: strings as text, the rest as hexadecimal bytes, both cut short.
QString shown(const PropertyValue& value)
{
    // Counts characters of output: strings are cut after 40 characters, other values after 20
    // bytes, which make 40 hexadecimal digits.
    constexpr int kLimit = 40;
    // Type 0 without data stands for a side that has no value. An empty string still has its type
    // and is shown as "" instead.
    if (value.type == 0 && value.data.isEmpty())
        return QStringLiteral("none");
    if (value.type == mapi::typeCode(mapi::PropertyType::String)) {
        const QString text = QString::fromUtf8(value.data);
        return QLatin1Char('"') + (text.size() > kLimit ? text.left(kLimit) + QStringLiteral("...") : text) +
               QLatin1Char('"');
    }
    const QByteArray hex = value.data.left(kLimit / 2).toHex();
    return QString::fromLatin1(hex) + (value.data.size() > kLimit / 2 ? QStringLiteral("...") : QString());
}

}  // namespace

// Gives one of three forms: 0x0037 for a tagged property, the set with a quoted name, or the set
// with a number, such as PSETID_Common/0x8503. Numbers are padded to four digits, and longer ones
// are not cut.
QString PropertyKey::text() const
{
    if (!named)
        return QStringLiteral("0x%1").arg(id, 4, 16, QLatin1Char('0'));
    if (isString)
        return setName(guid) + QStringLiteral("/\"") + name + QLatin1Char('"');
    return setName(guid) + QStringLiteral("/0x%1").arg(number, 4, 16, QLatin1Char('0'));
}

// The limit applies to the two item lists at the end; differences and left-out folders are written
// in full.
QString reportText(const StoreDiff& diff, int itemLimit)
{
    QString out = QStringLiteral("items: %1 paired, %2 did not arrive, %3 not in the source\n")
                      .arg(diff.pairedItems)
                      .arg(diff.missingItems.size())
                      .arg(diff.addedItems.size());
    // The widths must stay the same as in the rows below, or the columns no longer line up. A
    // negative width aligns to the left.
    out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg(QStringLiteral("family"), -10)
               .arg(QStringLiteral("kept"), 7)
               .arg(QStringLiteral("lost"), 7)
               .arg(QStringLiteral("changed"), 7)
               .arg(QStringLiteral("added"), 7)
               .arg(QStringLiteral("listed"), 7)
               .arg(QStringLiteral("ignored"), 7)
               .arg(QStringLiteral("kept%"), 6);
    // The index serves both as position in families and as the Family value.
    for (int f = 0; f < kFamilyCount; ++f) {
        const FamilyCounts& c = diff.families[f];
        // The share is a dash when kept, lost and changed are all 0, so a family with nothing but
        // added properties shows no percentage.
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                   .arg(QLatin1String(familyName(static_cast<Family>(f))), -10)
                   .arg(c.kept, 7)
                   .arg(c.lost, 7)
                   .arg(c.changed, 7)
                   .arg(c.added, 7)
                   .arg(c.deliberate, 7)
                   .arg(c.notCopied, 7)
                   .arg(c.kept + c.lost + c.changed == 0 ? QStringLiteral("-")
                                                         : QString::number(100.0 * c.keptShare(), 'f', 1),
                        6);
    }
    QString listed;
    QString outside;
    // One line for each combination of family, outcome and property, with the number of
    // occurrences and a single example.
    for (const auto& [key, finding] : diff.findings) {
        const auto& [family, outcome, property] = key;
        const QString line = QStringLiteral("  %1 %2 %3: %4 times, first %5 (%6 -> %7)\n")
                                 .arg(QLatin1String(outcomeName(outcome)), -7)
                                 .arg(QLatin1String(familyName(family)), -10)
                                 .arg(property.text())
                                 .arg(finding.count)
                                 .arg(finding.example, shown(finding.sourceValue), shown(finding.destinationValue));
        // The line already ends in a newline; chopped(1) takes it off so that the reason stands on
        // the same line.
        if (finding.deliberate)
            listed += line.chopped(1) +
                      QStringLiteral(" [%1: %2]\n")
                          .arg(QLatin1String(finding.deliberate->name), QLatin1String(finding.deliberate->reason));
        else
            outside += line;
    }
    // Differences without a listed reason come first, and a heading appears only if something
    // follows it.
    if (!outside.isEmpty())
        out += QStringLiteral("differences:\n") + outside;
    if (!listed.isEmpty())
        out += QStringLiteral("deliberate differences:\n") + listed;
    for (const LeftOutFolder& folder : diff.leftOut)
        out += QStringLiteral("left out by the folder filter: %1 (%2, %3 items)\n")
                   .arg(folder.path,
                        folder.containerClass.isEmpty() ? QStringLiteral("no class") : folder.containerClass)
                   .arg(folder.items);
    out += list(diff.missingItems, itemLimit, QStringLiteral("did not arrive"));
    out += list(diff.addedItems, itemLimit, QStringLiteral("not in the source"));
    return out;
}

}  // namespace pstdiff
