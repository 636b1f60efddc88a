#pragma once
// Writes a synthetic store: folders under "Top of Outlook data file" and
// mails spread over them in turn, committed in batches as the product does,
// so that memory stays flat however many messages are written.

#include "tools/pstfill/fill_options.h"

namespace pstfill {

// Messages written between two commits (platform/rdo commits as often).
inline constexpr std::uint64_t kMessagesPerCommit = 500;

struct FillResult {
    std::uint64_t messages = 0;
    std::uint64_t fileBytes = 0;
};

// Throws pst::Error when the store cannot be made or written; a failure
// leaves the file as its last commit left it.
FillResult fillStore(const FillOptions& options);

}  // namespace pstfill
