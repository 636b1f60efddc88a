#pragma once
// The command line of pstfill: the store to write and its shape.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pstfill {

struct FillOptions {
    std::filesystem::path output;
    std::uint32_t folders = 1;
    std::uint64_t messages = 100;
    std::uint64_t attachmentBytes = 0;  // every message carries attachments of this size; 0: none
    std::uint32_t attachments = 1;      // attachments per message when attachmentBytes is not 0
    std::uint32_t recipients = 0;       // recipients per message; 0: one to three
    std::uint32_t namedProperties = 0;  // names in the store's name-to-id map; 0: mails carry no named values
    std::uint64_t seed = 1;
};

// A command line that cannot be run; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError.
FillOptions parseFillOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace pstfill
