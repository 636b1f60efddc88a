#pragma once
// What a converted store is not expected to hold of its source, and where it
// differs from the source on purpose. The writer's carry-over of source
// properties keeps the same two lists; once it publishes them, this file is
// replaced by an include of that header, so the tool and the writer cannot
// disagree about what counts as lost.

#include <cstdint>
#include <span>

namespace pstdiff {

// A property the store computes, or one that names the source store and its
// synchronisation: it has no meaning in another store, so it neither arrives
// nor counts as lost, changed or added.
struct NotCopiedProperty {
    std::uint16_t id;
    const char* name;
    const char* why;
};

std::span<const NotCopiedProperty> notCopiedProperties();
const NotCopiedProperty* findNotCopied(std::uint16_t id);

enum class Outcome : std::uint8_t { Kept, Lost, Changed, Added };

// Where the converter keeps its own value rather than the source's.
struct DeliberateDifference {
    std::uint16_t id;     // a tagged property of the item or of its recipients
    Outcome outcome;      // the difference it excuses
    const char* name;
    const char* why;
    // Non-zero: the difference is excused only where this address type
    // property of the same object is "EX" in the source and "SMTP" in the
    // destination (an Exchange address written as SMTP), nowhere else.
    std::uint16_t exchangeAddressType = 0;
};

std::span<const DeliberateDifference> deliberateDifferences();
const DeliberateDifference* findDeliberate(std::uint16_t id, Outcome outcome);

}  // namespace pstdiff
