/*
 * Runs lists of write and read-back steps against a DiskFile and a MemoryFile side by side, the
 * MemoryFile serving as the model of what the file must hold. A step of size 0 compares size and
 * contents while the file is still open; other steps write the same fresh pattern to both. After
 * the DiskFile goes out of scope, its path is opened again for reading and compared once more.
 */
#include "platform/pst/ndb/file.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

using namespace pst;
using namespace pst::ndb;
using testing_support::TempDir;

namespace {

Bytes pattern(std::size_t size, std::uint8_t seed)
{
    Bytes b(size);
    // The cast keeps the low byte, so the pattern repeats every 256 bytes; two seeds differ at
    // each position, which shows which write a byte came from.
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::byte>(seed + i * 13);
    return b;
}

}  // namespace

// Writes are gathered; every read, the size and the file after it is closed
// must still show each write in the order it was made.
TEST(DiskFile, GatheredWritesReadBackInOrder)
{
    struct Step {
        std::uint64_t offset;
        std::size_t size;  // 0: read back everything written so far instead
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"consecutive", {{0, 512}, {512, 8192}, {8704, 100}, {0, 0}}},
        {"overwrite inside the gathered range", {{0, 4096}, {4096, 4096}, {1000, 50}, {8192, 10}, {0, 0}}},
        {"gap after the end", {{0, 512}, {4096, 512}, {1024, 512}, {0, 0}, {3000, 2000}}},
        {"read between writes", {{0, 512}, {0, 0}, {512, 512}, {0, 0}, {100, 5}}},
        {"larger than the gathering buffer", {{0, 100}, {100, (1u << 20) + 7}, {50, 100}, {0, 0}}},
        {"many small writes past the buffer",
         [] {
             std::vector<Step> s;
             for (std::uint64_t i = 0; i < 300; ++i)
                 s.push_back({i * 8176, 8176});
             s.push_back({0, 0});
             return s;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MemoryFile expected;
        {
            DiskFile file(dir / "f.bin", DiskFile::Mode::Create);
            std::uint8_t seed = 1;
            for (const Step& step : c.steps) {
                if (step.size == 0) {
                    ASSERT_EQ(file.size(), expected.size());
                    ASSERT_EQ(file.readBytes(0, expected.size()), expected.data());
                    continue;
                }
                const Bytes data = pattern(step.size, seed++);
                file.write(step.offset, data);
                expected.write(step.offset, data);
            }
            EXPECT_EQ(file.size(), expected.size());
        }
        // The writer above must be destroyed first, so that this sees what closing the file left
        // on disk.
        DiskFile reopened(dir / "f.bin", DiskFile::Mode::Read);
        ASSERT_EQ(reopened.size(), expected.size());
        EXPECT_EQ(reopened.readBytes(0, expected.size()), expected.data());
    }
}
