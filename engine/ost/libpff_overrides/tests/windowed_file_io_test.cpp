// The windowed file gives what reads of the file give, wherever the reads
// fall against its windows, and costs far fewer reads of the file.

#include "engine/ost/libpff_overrides/windowed_file_io.h"

#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

using engine::WindowedFile;

namespace {

constexpr std::size_t kWindow = WindowedFile::kWindowBytes;

struct Fixture {
    testing_support::TempDir dir;
    std::string bytes;
    std::filesystem::path file = dir / "data.bin";

    explicit Fixture(std::size_t size)
    {
        std::mt19937 random(34);
        bytes.resize(size);
        for (char& c : bytes)
            c = static_cast<char>(random());
        testing_support::writeFileBytes(file, bytes);
    }

    WindowedFile open() const
    {
        return WindowedFile(::open(file.c_str(), O_RDONLY | O_CLOEXEC), static_cast<off64_t>(bytes.size()));
    }

    // What the file gives for `size` bytes at `offset`: short at its end.
    std::string expected(std::size_t offset, std::size_t size) const
    {
        return offset >= bytes.size() ? std::string() : bytes.substr(offset, size);
    }
};

std::string readAt(WindowedFile& file, off64_t offset, std::size_t size)
{
    EXPECT_EQ(file.seek(offset, SEEK_SET), offset);
    std::string out(size, '\0');
    const ssize_t got = file.read(reinterpret_cast<std::uint8_t*>(out.data()), size);
    EXPECT_GE(got, 0);
    out.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return out;
}

// Reads on in blocks of the given size until the file ends.
std::string readToTheEnd(WindowedFile& file, std::size_t blockSize)
{
    std::string whole;
    std::vector<std::uint8_t> block(blockSize);
    for (ssize_t got; (got = file.read(block.data(), block.size())) > 0;)
        whole.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(got));
    return whole;
}

}  // namespace

TEST(WindowedFile, ReadsWhatTheFileHoldsWhereverTheReadsFall)
{
    const Fixture fixture(3 * kWindow + 777);
    WindowedFile file = fixture.open();
    const struct {
        std::size_t offset;
        std::size_t size;
    } cases[] = {
        {0, 512},                        // the header
        {kWindow - 100, 200},            // across two windows
        {kWindow - 1, 2 * kWindow + 2},  // larger than a window, from inside one
        {0, 3 * kWindow + 777},          // the whole file in one read
        {3 * kWindow + 700, 8192},       // cut short by the end of the file
        {3 * kWindow + 777, 10},         // at the end: nothing
        {5 * kWindow, 10},               // past the end: nothing
        {2 * kWindow, 0},                // nothing asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
        EXPECT_EQ(readAt(file, static_cast<off64_t>(c.offset), c.size), fixture.expected(c.offset, c.size));
    }

    // Many reads at random places and of random sizes, the windows recycled.
    std::mt19937 random(17);
    for (int i = 0; i < 3000; ++i) {
        const std::size_t offset = random() % (fixture.bytes.size() + 1000);
        const std::size_t size = random() % 3 == 0 ? random() % (kWindow + 5000) : random() % 9000;
        ASSERT_EQ(readAt(file, static_cast<off64_t>(offset), size), fixture.expected(offset, size))
            << offset << "+" << size;
    }
}

TEST(WindowedFile, ReadingToTheEndCostsOneReadOfTheFilePerWindow)
{
    // Blocks read in order cost one read of the file per window, not one
    // each, and none more to find the end: a file smaller than a window is
    // read once.
    const struct {
        std::size_t size;
        std::size_t fileReads;
    } cases[] = {
        {1000, 1}, {kWindow - 1, 1}, {kWindow, 1}, {kWindow + 1, 2}, {2 * kWindow + 50, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const Fixture fixture(c.size);
        WindowedFile file = fixture.open();
        EXPECT_EQ(readToTheEnd(file, 512), fixture.bytes);
        EXPECT_EQ(file.fileReads(), c.fileReads);
        EXPECT_GT(file.reads(), c.size / 512);
    }
}

TEST(WindowedFile, ComingBackToAWindowStillKeptCostsNoReadOfTheFile)
{
    // libpff comes back to a message's heap and data blocks after reading
    // blocks elsewhere: every window still kept answers without the file,
    // and when more are needed the least recently used one goes.
    constexpr std::size_t kept = WindowedFile::kWindows;
    const Fixture fixture((kept + 1) * kWindow);
    WindowedFile file = fixture.open();
    const auto blockOf = [&](std::size_t window) { return readAt(file, off64_t(window * kWindow + 100), 8192); };
    const auto expected = [&](std::size_t window) { return fixture.expected(window * kWindow + 100, 8192); };
    for (std::size_t window = 0; window < kept; ++window)
        ASSERT_EQ(blockOf(window), expected(window));
    EXPECT_EQ(file.fileReads(), kept);
    for (std::size_t window = kept; window-- > 1;)
        ASSERT_EQ(blockOf(window), expected(window));
    EXPECT_EQ(file.fileReads(), kept) << "a window still kept was read again";
    // One window more than are kept: window 0, the least recently used, goes.
    EXPECT_EQ(blockOf(kept), expected(kept));
    EXPECT_EQ(blockOf(1), expected(1));
    EXPECT_EQ(file.fileReads(), kept + 1);
    EXPECT_EQ(blockOf(0), expected(0));
    EXPECT_EQ(file.fileReads(), kept + 2);
}

TEST(WindowedFile, AScatteredSmallReadCostsAPageAndAWindowStartsWhereItIsNeeded)
{
    // The index pages of a large store lie all over the file, one at a
    // time: each costs the 4 KiB page it lies in, not a window. The blocks
    // of a message lie together but anywhere: the window they need starts
    // at the page of the first, so blocks beyond the next multiple of the
    // window's size cost no second window.
    constexpr std::size_t kPage = WindowedFile::kPageBytes;
    const Fixture fixture(64 * kWindow + 300);
    WindowedFile file = fixture.open();
    const auto read = [&](std::size_t offset, std::size_t size) {
        EXPECT_EQ(readAt(file, off64_t(offset), size), fixture.expected(offset, size)) << offset << "+" << size;
    };
    for (std::size_t i = 0; i < 64; ++i)
        read(i * kWindow + std::size_t{3} * 512, 512);
    EXPECT_EQ(file.fileReads(), 64u);
    EXPECT_EQ(file.fileBytesRead(), 64 * kPage);
    for (std::size_t i = 64; i-- > 0;)
        read(i * kWindow + std::size_t{3} * 512 + 100, 300);
    EXPECT_EQ(file.fileReads(), 64u) << "a page still kept was read again";

    // A message's blocks from 60 KiB into window 5 to 40 KiB into window 6.
    const std::size_t first = 5 * kWindow + std::size_t{60} * 1024 + 64;
    read(first, 8192);
    EXPECT_EQ(file.fileReads(), 65u);
    EXPECT_EQ(file.fileBytesRead(), 64 * kPage + kWindow);
    for (std::size_t offset = first + 8192; offset + 8192 <= first - 64 + kWindow; offset += 8192)
        read(offset, 8192);
    read(first + 200, 448);
    EXPECT_EQ(file.fileReads(), 65u) << "the message's blocks took a second window";

    // A small read that goes on from the last one is read in a window: a
    // scan in small steps costs a read per window, not per page.
    read(40 * kWindow, 8192);
    const std::size_t before = file.fileReads();
    for (std::size_t offset = 40 * kWindow + 8192; offset < 42 * kWindow; offset += 512)
        read(offset, 512);
    EXPECT_EQ(file.fileReads(), before + 1);
    // The file's last page, cut short by its end.
    read(64 * kWindow + 100, 512);
    EXPECT_EQ(file.fileBytesRead() % kPage, 300u);
}

TEST(WindowedFile, ReadsOnFromWhereTheLastReadOrSeekLeftIt)
{
    const Fixture fixture(2 * kWindow + 50);
    WindowedFile file = fixture.open();
    EXPECT_EQ(readToTheEnd(file, 8192), fixture.bytes);
    EXPECT_GT(file.reads(), 2 * kWindow / 8192);

    std::uint8_t block[8192];
    EXPECT_EQ(file.seek(-10, SEEK_END), static_cast<off64_t>(fixture.bytes.size() - 10));
    EXPECT_EQ(file.seek(4, SEEK_CUR), static_cast<off64_t>(fixture.bytes.size() - 6));
    EXPECT_EQ(file.read(block, sizeof block), 6);
    // Before the start is refused, the position kept.
    EXPECT_EQ(file.seek(5, SEEK_SET), 5);
    EXPECT_EQ(file.seek(-6, SEEK_CUR), -1);
    EXPECT_EQ(file.seek(0, SEEK_CUR), 5);
    EXPECT_EQ(file.seek(0, 42), -1);
}

TEST(WindowedFile, AFileThatCannotBeReadGivesAnError)
{
    const Fixture fixture(1000);
    // Open for writing only: every read of it fails.
    WindowedFile file(::open(fixture.file.c_str(), O_WRONLY | O_CLOEXEC), 1000);
    std::uint8_t block[100];
    EXPECT_EQ(file.read(block, sizeof block), -1);
    EXPECT_EQ(file.seek(0, SEEK_CUR), 0);
}
