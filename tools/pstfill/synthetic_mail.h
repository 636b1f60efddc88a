#pragma once
// Synthetic mails for scale tests and benchmarks: a subject, plain and HTML
// bodies, a sender, one to three recipients and, when asked, one attachment.
// Every value follows from the seed and the message's number alone, so two
// runs with the same seed write the same mails, and one mail can be made
// again without the ones before it.

#include "platform/pst/messaging/message_draft.h"

#include <cstdint>

namespace pstfill {

struct MailShape {
    std::uint64_t seed = 1;
    std::uint64_t attachmentBytes = 0;  // 0: no attachment
};

pst::messaging::MessageDraft syntheticMail(const MailShape& shape, std::uint64_t number);

}  // namespace pstfill
