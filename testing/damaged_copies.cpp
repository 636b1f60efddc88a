/*
 * Makes damaged copies one at a time and calls check on each before the next is written. One
 * generator, seeded once, runs through all files and rounds, so a copy's flips depend on every
 * draw before it.
 */
#include "testing/damaged_copies.h"

#include "testing/file_bytes.h"
#include "testing/test_data.h"

#include <random>
#include <string>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

constexpr std::size_t kNearStartSpan = 0x40000;

}  // namespace

void forEachDamagedCopy(const fs::path& folder, const DamageRecipe& recipe,
                        const std::function<void(const fs::path& copy)>& check)
{
    std::mt19937 random(recipe.seed);
    for (const fs::path& file : realOstFiles()) {
        const std::string original = readFileBytes(file);
        for (double fraction : recipe.cutAt) {
            const fs::path copy = folder / ("cut-" + std::to_string(fraction) + ".ost");
            writeFileBytes(
                copy, original.substr(0, static_cast<std::size_t>(static_cast<double>(original.size()) * fraction)));
            check(copy);
        }
        for (int round = 0; round < recipe.flipRounds; ++round) {
            const std::size_t span = round < recipe.nearStart ? kNearStartSpan : original.size();
            // The name holds the round but not the source file, so the next OST's copies replace
            // these; check has to finish with the path before it returns.
            const fs::path copy = folder / ("flipped-" + std::to_string(round) + ".ost");
            writeFileBytes(copy, withBytesFlipped(original, span, recipe.flips, random));
            check(copy);
        }
    }
}

}  // namespace testing_support
