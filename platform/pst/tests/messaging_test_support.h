#pragma once
// Helpers of the messaging tests: small drafts, and reading a store back
// through the independent readers (pffexport, readpst) and pstcheck.

#include "platform/pst/messaging/message_draft.h"

#include <filesystem>
#include <string>

namespace messaging_test {

// A mail with a subject, a plain body, one To recipient and, when
// attachmentBytes is not negative, one attachment "a.bin" of that size.
pst::messaging::MessageDraft mail(const std::u16string& subject, long attachmentBytes = -1, bool read = false);

// pffexport -m items of the file into `dir`; returns the export folder.
std::filesystem::path exportItems(const std::filesystem::path& file, const std::filesystem::path& dir);

// Reads the whole file as text.
std::string readText(const std::filesystem::path& file);

// Runs pstcheck (--strict for files only this store wrote) and readpst on
// the file; fails the test on any finding.
// Blocks only the BBT counts: written ahead for a node that never took them.
std::size_t orphanBlocks(const std::filesystem::path& file);

enum class WrittenBy { ThisStore, OutlookAndThisStore };
void expectReadersAccept(const std::filesystem::path& file, const std::filesystem::path& scratch,
                         WrittenBy writtenBy = WrittenBy::ThisStore);

}  // namespace messaging_test
