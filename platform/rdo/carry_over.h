#pragma once
// The carry-over of a source item's properties onto a message draft the
// writer built (the rules are in carry_over_rules.h).

#include "platform/pst/messaging/message_draft.h"
#include "platform/rdo/source_item.h"

#include <optional>

namespace rdo::carry_over {

// The source value in the store's value form; nullopt for a type the store
// cannot hold, a type other than the one the store's tables give the
// property (hasWrongType), or bytes that do not fit their type (a damaged
// value).
std::optional<pst::ltp::PropertyValue> storedValue(const SourceProperty& p);

// What the source holds and the draft lacks, onto the draft; where the rules
// say so, the source's value replaces the draft's. Without sentFromSource
// the draft's sent state is kept.
void mergeMessage(pst::messaging::MessageDraft& draft, const SourceItem& source, bool sentFromSource);
void mergeAttachment(pst::messaging::PropertyBag& attachment, const SourceProperties& source);
// One recipient row and the source's row it stands for.
void mergeRecipient(pst::messaging::PropertyBag& recipient, const SourceProperties& source);

}  // namespace rdo::carry_over
