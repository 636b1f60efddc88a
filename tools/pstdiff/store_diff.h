#pragma once
// Pairs the items of a source store with those of the store converted from it
// and compares each pair property by property, per property family.

#include "platform/rdo/carry_over_rules.h"
#include "tools/pstdiff/store_items.h"

#include <array>
#include <map>
#include <tuple>

namespace pstdiff {

// What is not compared and what differs on purpose are the writer's own lists.
using rdo::carry_over::Outcome;
using DeliberateDifference = rdo::carry_over::Difference;

enum class Family : std::uint8_t { Tagged, Named, Recipient, Attachment, Embedded };
inline constexpr int kFamilyCount = 5;
const char* familyName(Family family);
const char* outcomeName(Outcome outcome);

struct FamilyCounts {
    long kept = 0;
    long lost = 0;
    long changed = 0;
    long added = 0;
    long deliberate = 0;  // differences the list excuses
    long notCopied = 0;   // properties on the not-copied list, in either store
    // Of the source's properties (not-copied ones aside), the share that arrived unchanged.
    double keptShare() const;
};

// One property that differs the same way in one or more items.
struct Finding {
    long count = 0;
    QString example;  // the first item it was seen on
    // Its values there (an absent one: type 0, no bytes), for the report.
    PropertyValue sourceValue;
    PropertyValue destinationValue;
    const DeliberateDifference* deliberate = nullptr;
};

using FindingKey = std::tuple<Family, Outcome, PropertyKey>;

struct StoreDiff {
    std::array<FamilyCounts, kFamilyCount> families;
    std::map<FindingKey, Finding> findings;
    std::vector<QString> missingItems;  // source items with no partner
    std::vector<QString> addedItems;    // destination items with no partner
    std::vector<LeftOutFolder> leftOut;
    long pairedItems = 0;

    // Nothing differs outside the lists, and every item arrived.
    bool clean() const;
};

StoreDiff diffStores(const StoreContents& source, const StoreContents& destination);

}  // namespace pstdiff
