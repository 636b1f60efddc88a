#pragma once
// Synthetic mails for scale tests and benchmarks: a subject, plain and HTML
// bodies, a sender, one to three recipients (or as many as asked) and, when
// asked, attachments and named values.
// Every value follows from the seed and the message's number alone, so two
// runs with the same seed write the same mails, and one mail can be made
// again without the ones before it.

#include "platform/pst/messaging/message_draft.h"

#include <cstdint>

namespace pstfill {

struct MailShape {
    std::uint64_t seed = 1;
    std::uint64_t attachmentBytes = 0;  // 0: no attachment
    // The names the mails draw their named values from: mail n carries
    // kNamedValuesPerMail of them, names 30n to 30n + 29 counted round the
    // names, so the first names / 30 mails fill the store's name-to-id map
    // with all of them. 0: no named values.
    std::uint32_t namedProperties = 0;
    std::uint32_t attachments = 1;  // of attachmentBytes each
    std::uint32_t recipients = 0;   // 0: one to three
};

inline constexpr std::uint32_t kNamedValuesPerMail = 30;

// Name `index` of the shape's names: numeric ones in a property set of
// pstfill's own and string ones in the internet headers' set, taking turns.
pst::ltp::PropertyName syntheticName(std::uint32_t index);

pst::messaging::MessageDraft syntheticMail(const MailShape& shape, std::uint64_t number);

}  // namespace pstfill
