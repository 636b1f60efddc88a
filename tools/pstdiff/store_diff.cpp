/*
 * Pairs the items of two stores and counts, property by property, what was kept, lost, changed or
 * added. diffStores pairs items with pairUp and hands each pair to Comparer, which goes down
 * through recipients, attachments and embedded messages, pairing the lists with pairUp again.
 * Every property map ends in compareMaps, which passes one outcome per key to note, the single
 * place where counts and findings are written. Items with no partner in the destination are
 * counted as lost with all they hold, while items found only in the destination are just listed.
 */
#include "tools/pstdiff/store_diff.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"

#include <functional>
#include <optional>

namespace pstdiff {

namespace {

// Pairs two lists in passes: each pass pairs the still unpaired entries whose
// key (empty: no key) is equal, first come first served; what is left is
// paired by position when byOrder is set.
template <typename T>
std::vector<std::pair<int, int>> pairUp(const std::vector<T>& a, const std::vector<T>& b,
                                        const std::vector<std::function<QString(const T&)>>& keys, bool byOrder,
                                        std::vector<int>* aLeft, std::vector<int>* bLeft)
{
    // Pairs come out in the order of the passes, strictest key first, and within a pass in the
    // order of a. The two left lists are appended to, not cleared.
    std::vector<std::pair<int, int>> pairs;
    std::vector<bool> aUsed(a.size()), bUsed(b.size());
    for (const auto& key : keys) {
        // Rebuilt for each pass from what earlier passes left in b. It is a multimap because keys
        // may repeat: with two equal entries in b and three in a, two pair and the third goes on
        // to the next pass.
        std::multimap<QString, int> free;
        for (std::size_t j = 0; j < b.size(); ++j)
            if (!bUsed[j])
                if (QString k = key(b[j]); !k.isEmpty())
                    free.emplace(std::move(k), static_cast<int>(j));
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (aUsed[i])
                continue;
            const QString k = key(a[i]);
            if (k.isEmpty())
                continue;
            const auto it = free.find(k);
            if (it == free.end())
                continue;
            pairs.emplace_back(static_cast<int>(i), it->second);
            aUsed[i] = true;
            bUsed[it->second] = true;
            // Only this one entry is erased, so its duplicates remain for later entries of a.
            free.erase(it);
        }
    }
    // Never moves back, since every entry of b before it is already used. With 0 and 2 left in a
    // and 1 and 3 in b, the pairs are (0,1) and (2,3); if b runs out, the rest of a is left over.
    std::size_t j = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (aUsed[i])
            continue;
        if (byOrder) {
            while (j < b.size() && bUsed[j])
                ++j;
            if (j < b.size()) {
                pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
                aUsed[i] = bUsed[j] = true;
                continue;
            }
        }
        aLeft->push_back(static_cast<int>(i));
    }
    for (std::size_t k = 0; k < b.size(); ++k)
        if (!bUsed[k])
            bLeft->push_back(static_cast<int>(k));
    return pairs;
}

// Case is folded so that names differing only in case give the same key. A missing property gives
// an empty string.
QString lower(const PropertyMap& map, std::uint16_t id)
{
    return stringOf(map, id).toCaseFolded();
}

bool isText(const PropertyMap& map, std::uint16_t id, const char* text)
{
    return stringOf(map, id).compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// The listed difference that excuses this one, where its condition holds of
// the object's two property maps.
const DeliberateDifference* deliberateFor(std::uint16_t id, Outcome outcome, const PropertyMap& source,
                                          const PropertyMap& destination)
{
    using rdo::carry_over::Condition;
    constexpr std::uint16_t kHtml = rdo::carry_over::kHtml;
    // The first entry that matches in id, outcome and condition wins. A condition that fails only
    // leaves the switch, so a later entry for the same id can still excuse the difference.
    for (const DeliberateDifference& d : rdo::carry_over::kDeliberate) {
        if (d.id != id || d.outcome != outcome)
            continue;
        switch (d.condition) {
        case Condition::Always:
            return &d;
        case Condition::ExchangeWrittenAsSmtp:
            if (isText(source, d.addressType, "EX") && isText(destination, d.addressType, "SMTP"))
                return &d;
            break;
        case Condition::SourceWithoutHtml:
            // Looks only at whether the property is there; an empty HTML body counts as having
            // one.
            if (!findTag(source, kHtml))
                return &d;
            break;
        case Condition::OnlySentStateDiffers:
            // The exclusive or leaves the bits that differ, and just the unsent bit may be among
            // them: 0x09 against 0x01 gives 0x08 and is excused, 0x09 against 0x00 gives 0x09 and
            // is not. Missing flags count as 0.
            if ((int32Of(source, mapi::PidTagMessageFlags.id).value_or(0) ^
                 int32Of(destination, mapi::PidTagMessageFlags.id).value_or(0)) == mapi::kMessageFlagUnsent)
                return &d;
            break;
        }
    }
    return nullptr;
}

// Walks pairs of messages and adds what it finds to the StoreDiff it was given, which must outlive
// it. m_example has to be set before each walk, because note copies it into new findings.
class Comparer {
public:
    explicit Comparer(StoreDiff& diff) : m_diff(diff) {}

    void compareItem(const StoreItem& source, const StoreItem& destination)
    {
        m_example = source.description();
        compareMessage(source.message, &destination.message, std::nullopt);
    }

    // A null destination stands for an empty message, so each property of the item and of
    // everything below it is noted as lost, apart from those that note sets aside.
    void countLost(const StoreItem& source)
    {
        m_example = source.description();
        compareMessage(source.message, nullptr, std::nullopt);
    }

private:
    // family: nullopt on the item itself (tagged or named by key), else the
    // family that everything below counts in (embedded messages).
    void compareMessage(const MessageSnapshot& source, const MessageSnapshot* destination, std::optional<Family> family)
    {
        // Static empty containers let the choice between the real one and none stay a reference,
        // without a copy of the map.
        static const PropertyMap kNone;
        compareMaps(source.properties, destination ? destination->properties : kNone, family);
        compareRecipients(source, destination, family.value_or(Family::Recipient));
        compareAttachments(source, destination, family);
    }

    void compareRecipients(const MessageSnapshot& source, const MessageSnapshot* destination, Family family)
    {
        static const std::vector<PropertyMap> kNone;
        const auto& theirs = destination ? destination->recipients : kNone;
        const auto type = [](const PropertyMap& m) {
            return QString::number(int32Of(m, mapi::PidTagRecipientType.id).value_or(0));
        };
        // The type and the bars keep the first two keys from being empty, so recipients without a
        // name can still pair by type. A recipient "Anna" of type 1 whose address changed misses
        // the first key and pairs on "1|anna"; if the type changed too, the name alone pairs it.
        // What remains pairs by position.
        const std::vector<std::function<QString(const PropertyMap&)>> keys{
            [&](const PropertyMap& m) {
                return type(m) + QLatin1Char('|') + lower(m, mapi::PidTagDisplayName.id) + QLatin1Char('|') +
                       lower(m, mapi::PidTagEmailAddress.id);
            },
            [&](const PropertyMap& m) { return type(m) + QLatin1Char('|') + lower(m, mapi::PidTagDisplayName.id); },
            [&](const PropertyMap& m) { return lower(m, mapi::PidTagDisplayName.id); },
        };
        std::vector<int> lost, added;
        for (const auto& [i, j] : pairUp(source.recipients, theirs, keys, true, &lost, &added))
            compareMaps(source.recipients[i], theirs[j], family);
        // An unpaired recipient is compared with an empty map, so it counts once for each property
        // and not once as a whole.
        for (int i : lost)
            compareMaps(source.recipients[i], {}, family);
        for (int j : added)
            compareMaps({}, theirs[j], family);
    }

    void compareAttachments(const MessageSnapshot& source, const MessageSnapshot* destination,
                            std::optional<Family> family)
    {
        static const std::vector<AttachmentSnapshot> kNone;
        const auto& theirs = destination ? destination->attachments : kNone;
        const auto name = [](const AttachmentSnapshot& a) {
            QString n = lower(a.properties, mapi::PidTagAttachLongFilename.id);
            if (n.isEmpty())
                n = lower(a.properties, mapi::PidTagAttachFilename.id);
            if (n.isEmpty())
                n = lower(a.properties, mapi::PidTagDisplayName.id);
            return n;
        };
        // The first key wants the same method and name, the second allows the method to change. An
        // attachment without any name gets an empty key in both and is paired by position.
        const std::vector<std::function<QString(const AttachmentSnapshot&)>> keys{
            [&](const AttachmentSnapshot& a) {
                const QString n = name(a);
                return n.isEmpty() ? n
                                   : QString::number(int32Of(a.properties, mapi::PidTagAttachMethod.id).value_or(0)) +
                                         QLatin1Char('|') + n;
            },
            name,
        };
        // On the item itself, attachments and the messages in them count in separate families.
        // Inside an embedded message the family is already set, and both count there.
        const Family attachmentFamily = family.value_or(Family::Attachment);
        const Family embeddedFamily = family.value_or(Family::Embedded);
        std::vector<int> lost, added;
        static const AttachmentSnapshot kEmpty;
        const auto compareOne = [&](const AttachmentSnapshot& a, const AttachmentSnapshot& b) {
            compareMaps(a.properties, b.properties, attachmentFamily);
            // A message embedded on one side only is compared with nothing: a null destination
            // makes its contents lost, an empty source makes them added.
            if (a.embedded)
                compareMessage(*a.embedded, b.embedded.get(), embeddedFamily);
            else if (b.embedded)
                compareMessage(MessageSnapshot{}, b.embedded.get(), embeddedFamily);
        };
        for (const auto& [i, j] : pairUp(source.attachments, theirs, keys, true, &lost, &added))
            compareOne(source.attachments[i], theirs[j]);
        for (int i : lost)
            compareOne(source.attachments[i], kEmpty);
        for (int j : added) {
            compareMaps({}, theirs[j].properties, attachmentFamily);
            if (theirs[j].embedded)
                addedMessage(*theirs[j].embedded, embeddedFamily);
        }
    }

    // Notes all that a message holds as added, at every depth, by comparing empty maps with its
    // own.
    void addedMessage(const MessageSnapshot& message, Family family)
    {
        compareMaps({}, message.properties, family);
        for (const PropertyMap& r : message.recipients)
            compareMaps({}, r, family);
        for (const AttachmentSnapshot& a : message.attachments) {
            compareMaps({}, a.properties, family);
            if (a.embedded)
                addedMessage(*a.embedded, family);
        }
    }

    // A merge over two maps sorted by the same key order. With keys 1 and 2 in the source and 2
    // and 3 in the destination, 1 is lost, 2 is kept or changed, and 3 is added. Both whole maps
    // go along to note, since a deliberate difference may depend on other properties.
    void compareMaps(const PropertyMap& source, const PropertyMap& destination, std::optional<Family> family)
    {
        auto s = source.begin();
        auto d = destination.begin();
        while (s != source.end() || d != destination.end()) {
            if (d == destination.end() || (s != source.end() && s->first < d->first)) {
                note(s->first, Outcome::Lost, family, source, destination);
                ++s;
            } else if (s == source.end() || d->first < s->first) {
                note(d->first, Outcome::Added, family, source, destination);
                ++d;
            } else {
                // Equality covers type and data, so the same bytes under another type count as
                // changed.
                note(s->first, s->second == d->second ? Outcome::Kept : Outcome::Changed, family, source, destination);
                ++s;
                ++d;
            }
        }
    }

    void note(const PropertyKey& key, Outcome outcome, std::optional<Family> family, const PropertyMap& source,
              const PropertyMap& destination)
    {
        // An unnamed key from 0x8000 up is a named property that keyOf could not resolve, so it
        // still counts as named.
        const Family f = family.value_or(key.named || key.id >= 0x8000 ? Family::Named : Family::Tagged);
        FamilyCounts& counts = m_diff.families[static_cast<int>(f)];
        // Tested before the outcome, so a property on the not-copied list never adds to kept, even
        // when both sides agree.
        if (!key.named && rdo::carry_over::isComputedOrSourceBound(key.id)) {
            ++counts.notCopied;
            return;
        }
        if (outcome == Outcome::Kept) {
            ++counts.kept;
            return;
        }
        // The list of deliberate differences goes by tag id, which named properties do not have.
        const DeliberateDifference* deliberate = key.named ? nullptr
                                                           : deliberateFor(key.id, outcome, source, destination);
        if (deliberate)
            ++counts.deliberate;
        else if (outcome == Outcome::Lost)
            ++counts.lost;
        else if (outcome == Outcome::Changed)
            ++counts.changed;
        else
            ++counts.added;
        // One finding per family, outcome and key. The first occurrence supplies the example item
        // and the values, later ones raise the count; a value is left unset on the side where the
        // property is absent.
        Finding& finding = m_diff.findings[{f, outcome, key}];
        if (finding.count++ == 0) {
            finding.example = m_example;
            if (const auto it = source.find(key); it != source.end())
                finding.sourceValue = it->second;
            if (const auto it = destination.find(key); it != destination.end())
                finding.destinationValue = it->second;
        }
        finding.deliberate = deliberate;
    }

    StoreDiff& m_diff;
    QString m_example;
};

}  // namespace

const char* familyName(Family family)
{
    // Indexed by the enumerator's value, so the names must stand in the order of the enum, and a
    // new family needs one here.
    static constexpr const char* kNames[] = {"tagged", "named", "recipient", "attachment", "embedded"};
    return kNames[static_cast<int>(family)];
}

const char* outcomeName(Outcome outcome)
{
    static constexpr const char* kNames[] = {"kept", "lost", "changed", "added"};
    return kNames[static_cast<int>(outcome)];
}

// With 90 kept, 5 lost and 5 changed the share is 0.9. Added and not-copied properties do not
// enter it, and a family with nothing to hold gives 1.0, which avoids a division by zero.
double FamilyCounts::keptShare() const
{
    // Deliberate differences are changes or additions the source had no say in;
    // they are left out of the share.
    const long held = kept + lost + changed;
    return held == 0 ? 1.0 : static_cast<double>(kept) / static_cast<double>(held);
}

// Deliberate differences, not-copied properties and left-out folders do not make this false. The
// program's exit status of 0 or 1 comes from here.
bool StoreDiff::clean() const
{
    if (!missingItems.empty() || !addedItems.empty())
        return false;
    for (const FamilyCounts& c : families)
        if (c.lost || c.changed || c.added)
            return false;
    return true;
}

StoreDiff diffStores(const StoreContents& source, const StoreContents& destination)
{
    StoreDiff diff;
    diff.leftOut = source.leftOut;
    Comparer comparer(diff);

    // Items pair within their folder: by class, subject and time to the
    // second (a time cut to the second still pairs), then looser keys for
    // items whose class, subject or time did not arrive as they were.
    const auto seconds = [](const StoreItem& i) { return QString::number(i.time() / 10000000u); };
    // Every key but the empty one for an item without a time begins with the folder, so items
    // never pair across folders. The zero character ends the folder's name and keeps the key from
    // being empty even if that name is.
    const auto at = [](const StoreItem& i) { return i.folder + QChar(0); };
    const std::vector<std::function<QString(const StoreItem&)>> keys{
        [&](const StoreItem& i) { return at(i) + i.messageClass() + QChar(0) + i.subject() + QChar(0) + seconds(i); },
        [&](const StoreItem& i) { return at(i) + i.subject() + QChar(0) + seconds(i); },
        [&](const StoreItem& i) { return at(i) + i.messageClass() + QChar(0) + i.subject(); },
        [&](const StoreItem& i) { return i.time() ? at(i) + seconds(i) : QString(); },
        [&](const StoreItem& i) { return at(i) + i.subject(); },
        // Last, what is left in a folder pairs in order: an item whose
        // subject and time both changed has still arrived.
        [&](const StoreItem& i) { return at(i) + i.messageClass(); },
        at,
    };
    std::vector<int> missing, added;
    // Pairing by position is off because it would ignore folders; the last key does that work
    // within each folder. As strict pairs come first, a finding's example tends to come from a
    // closely matched pair.
    for (const auto& [i, j] : pairUp(source.items, destination.items, keys, false, &missing, &added)) {
        comparer.compareItem(source.items[i], destination.items[j]);
        ++diff.pairedItems;
    }
    // A missing item is listed and its properties also count as lost, which lowers the kept share
    // of their families.
    for (int i : missing) {
        diff.missingItems.push_back(source.items[i].description());
        comparer.countLost(source.items[i]);
    }
    for (int j : added)
        diff.addedItems.push_back(destination.items[j].description());
    return diff;
}

}  // namespace pstdiff
