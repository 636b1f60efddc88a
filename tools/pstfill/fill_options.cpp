/*
 * Turns the command line arguments into FillOptions and throws UsageError at the first one that
 * does not fit. Options and the output file may come in any order, and an option given twice keeps
 * its last value. Numeric values all go through number(), which checks form and range before
 * anything is stored.
 */
#include "tools/pstfill/fill_options.h"

#include "platform/pst/ltp/ltp_format.h"

#include <charconv>
#include <limits>

namespace pstfill {

const char* const kUsage =
    "usage: pstfill OUT.pst [--folders N] [--messages N] [--attachment-bytes N] [--named-properties N] [--seed S]\n";

namespace {

// The largest attachment a PST attachment property holds (a data tree of
// 1021 x 1021 blocks is larger, but PidTagAttachSize is a signed 32-bit count).
constexpr std::uint64_t kMaxAttachmentBytes = 0x7FFFFFFFu - 0x1000u;
// Folder node ids come from a counter of 2^27 values; far more than any test needs.
constexpr std::uint64_t kMaxFolders = 1'000'000;

// Both bounds are inclusive. They also keep the callers' casts to 32 bits lossless, so a raised
// limit must still fit the field.
std::uint64_t number(const std::string& key, const std::string& text, std::uint64_t low, std::uint64_t high)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "12k" is caught by ptr != end;
    // a sign is refused too, and a value past 64 bits sets ec.
    if (text.empty() || ec != std::errc{} || ptr != end)
        throw UsageError(key + " needs a whole number, not \"" + text + "\"");
    if (value < low || value > high)
        throw UsageError(key + " must lie between " + std::to_string(low) + " and " + std::to_string(high) + ", not " +
                         text);
    return value;
}

}  // namespace

FillOptions parseFillOptions(const std::vector<std::string>& args)
{
    FillOptions options;
    bool haveOutput = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and is taken as the output file.
        if (arg.size() > 1 && arg[0] == '-') {
            if (i + 1 == args.size())
                throw UsageError(arg + " needs a value");
            // The next argument is consumed whatever it looks like, so "--seed -1" fails in
            // number() and not as an unknown option.
            const std::string& value = args[++i];
            if (arg == "--folders")
                options.folders = static_cast<std::uint32_t>(number(arg, value, 1, kMaxFolders));
            else if (arg == "--messages")
                options.messages = number(arg, value, 0, std::numeric_limits<std::uint32_t>::max());
            else if (arg == "--attachment-bytes")
                options.attachmentBytes = number(arg, value, 0, kMaxAttachmentBytes);
            else if (arg == "--named-properties")
                options.namedProperties = static_cast<std::uint32_t>(
                    number(arg, value, 0, pst::ltp::kMaxNamedProperties));
            else if (arg == "--seed")
                options.seed = number(arg, value, 0, std::numeric_limits<std::uint64_t>::max());
            else
                throw UsageError("unknown option " + arg);
            continue;
        }
        // A flag, not a test for an empty name, records that the file was given.
        if (haveOutput)
            throw UsageError("one output file only; \"" + arg + "\" is a second");
        options.output = arg;
        haveOutput = true;
    }
    if (!haveOutput)
        throw UsageError("the output file is missing");
    return options;
}

}  // namespace pstfill
