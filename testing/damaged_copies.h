#pragma once
// Damaged copies of the real OSTs for the tests that check a reader against
// libpff's own answers: copies cut short and copies with bytes flipped, the
// same recipe for each test that names its own mix.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace testing_support {

struct DamageRecipe {
    // A copy cut short to each fraction of the file's size.
    std::vector<double> cutAt = {};
    // Copies with `flips` bytes changed at random; the first `nearStart` of
    // them only within the first 256 KiB, where a small file's index pages lie.
    int flipRounds = 0;
    int nearStart = 0;
    int flips = 48;
    std::uint32_t seed = 1;
};

// Writes each damaged copy of each real OST into `folder` and hands its path
// to check, one copy after another; the flips are the same from run to run.
void forEachDamagedCopy(const std::filesystem::path& folder, const DamageRecipe& recipe,
                        const std::function<void(const std::filesystem::path& copy)>& check);

}  // namespace testing_support
