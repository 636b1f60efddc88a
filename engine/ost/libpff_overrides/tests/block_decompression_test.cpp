// The engine's block decompression gives libpff's own answers: for zlib
// streams of several sizes, data and compression levels (zlib's and
// libdeflate's encoders) into buffers of the exact size, a byte short, larger
// and empty, and for truncated and damaged streams, trailing bytes, other
// methods and null arguments, the return value, the size, the bytes and the
// error are those of the library's own function. The few malformed streams
// only libdeflate reads are pinned too.

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Each case is run through two definitions of this function, the engine's, reached by a plain
// call, and libpff's, looked up by name, and everything a caller can observe must be equal. A Call
// describes the arguments, answer() turns it into an Answer using buffers of its own, and
// expectSameAnswer() does so once for each definition. Two tests also compare the output with the
// original data, since agreement alone would not show that it is right. The last test covers the
// opposite situation, where the two definitions must differ.
extern "C" int libpff_decompress_data(const std::uint8_t* compressed_data, std::size_t compressed_data_size,
                                      std::uint16_t compression_method, std::uint8_t* uncompressed_data,
                                      std::size_t* uncompressed_data_size, libpff_error_t** error);

namespace {

using DecompressFunction = decltype(&libpff_decompress_data);
using Bytes = std::vector<std::uint8_t>;

DecompressFunction libraryDecompress()
{
    return engine::libraryDefinition<DecompressFunction>("libpff_decompress_data");
}

// What one call answered: the return value, the size, the bytes up to the
// size on success and the error's text.
struct Answer {
    int result = 0;
    std::size_t size = 0;
    // Stays empty after a failure, so whatever a failed call left in the output buffer is not
    // compared.
    Bytes bytes;
    std::optional<std::string> error;

    // Comparing every member means that two failures with different error texts count as different
    // answers, and so do an error and no error.
    bool operator==(const Answer&) const = default;
};

// Gives the number of bytes and not their values, which keeps a failure readable when the output
// is 300000 bytes long.
std::string describe(const Answer& answer)
{
    return "result " + std::to_string(answer.result) + ", size " + std::to_string(answer.size) + ", " +
           std::to_string(answer.bytes.size()) + " bytes, error " + answer.error.value_or("none");
}

// One call of `function` with a fresh output buffer of `capacity` bytes (the
// size given is `capacity` unless told); null pointers where asked.
struct Call {
    const Bytes* input = nullptr;  // null: a null compressed buffer
    std::uint16_t method = 1;
    std::size_t capacity = 0;
    // Lets the size passed in differ from the real room in the buffer, for instance 0 for a buffer
    // of 4096 bytes.
    std::optional<std::size_t> givenSize = std::nullopt;
    bool nullOutput = false;
    bool nullSize = false;
    bool outputIsInput = false;
};

Answer answer(DecompressFunction function, const Call& call)
{
    // The extra byte keeps the vector from being empty at capacity 0, when data() could be null
    // and the call would test a null output instead of an empty one. The fixed fill gives both
    // definitions the same starting contents, so bytes left unwritten don't differ by chance.
    Bytes output(call.capacity + 1, 0xA5);
    // A copy, because with outputIsInput the function may write over its input, and the caller's
    // stream is used again for the other definition.
    Bytes input = call.input ? *call.input : Bytes{};
    std::size_t size = call.givenSize.value_or(call.capacity);
    libpff_error_t* error = nullptr;
    Answer answer;
    const std::uint8_t* in = call.input ? input.data() : nullptr;
    // nullOutput wins if both flags are set.
    std::uint8_t* out = call.nullOutput ? nullptr : call.outputIsInput ? input.data() : output.data();
    // The size goes in as the room available and comes back as the function left it. With nullSize
    // the local value stays as it was given.
    answer.result = function(in, input.size(), call.method, out, call.nullSize ? nullptr : &size, &error);
    answer.size = size;
    // The pointer comparison leaves out calls whose output was null or was the input buffer. The
    // smaller of size and capacity is taken so that a reported size beyond the buffer can't make
    // the copy read past its end.
    if (answer.result == 1 && out == output.data())
        answer.bytes.assign(output.begin(),
                            output.begin() + static_cast<std::ptrdiff_t>(std::min(size, call.capacity)));
    if (error) {
        char text[1024] = {};
        libpff_error_sprint(error, text, sizeof text);
        answer.error = text;
        libpff_error_free(&error);
    }
    return answer;
}

Bytes zlibStream(const Bytes& data, int level)
{
    // compress2 reads size as the room available and overwrites it with the length written, so the
    // stream is cut to it afterwards.
    uLongf size = compressBound(data.size());
    Bytes stream(size);
    EXPECT_EQ(compress2(stream.data(), &size, data.data(), data.size(), level), Z_OK);
    stream.resize(size);
    return stream;
}

Bytes libdeflateStream(const Bytes& data, int level)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    Bytes stream(libdeflate_zlib_compress_bound(compressor, data.size()));
    // libdeflate returns 0 when the output does not fit, which would leave the stream empty and
    // fail the check below.
    stream.resize(libdeflate_zlib_compress(compressor, data.data(), data.size(), stream.data(), stream.size()));
    libdeflate_free_compressor(compressor);
    EXPECT_FALSE(stream.empty());
    return stream;
}

// Text-like data (a few words over and over, as mail bodies and property
// blocks compress) or random bytes (stored blocks).
Bytes payload(std::size_t size, bool random)
{
    // The seed depends only on the arguments, so a failing case gives the same bytes on every run:
    // 4096 for 4096 bytes of text, 4097 for as many random ones.
    std::mt19937 generator(static_cast<unsigned>(size) + random);
    static const char* const words[] = {"Subject: ", "the ",   "quarterly ", "report ",  "\r\n",    "<td>",
                                        "0x3FDE ",   "Enron ", "meeting ",   "\x01\x02", "attached"};
    Bytes data;
    while (data.size() < size) {
        if (random) {
            data.push_back(static_cast<std::uint8_t>(generator()));
            continue;
        }
        const std::string word = words[generator() % std::size(words)];
        data.insert(data.end(), word.begin(), word.end());
    }
    // Whole words can overshoot the size asked for, so the last one is cut here. For size 0 the
    // loop never runs and the result is empty.
    data.resize(size);
    return data;
}

void expectSameAnswer(const Call& call, const std::string& what)
{
    SCOPED_TRACE(what);
    const Answer expected = answer(libraryDecompress(), call);
    const Answer actual = answer(&libpff_decompress_data, call);
    EXPECT_EQ(actual, expected) << "engine: " << describe(actual) << "\nlibrary: " << describe(expected);
}

}  // namespace

TEST(BlockDecompression, TheEngineDefinitionIsTheOneCalled)
{
    ASSERT_TRUE(engine::checkedLibpffRelease()) << "libpff " << libpff_get_version();
    ASSERT_NE(libraryDecompress(), nullptr);
    // Were these equal, every comparison in the tests below would hold without checking anything.
    ASSERT_NE(libraryDecompress(), &libpff_decompress_data);
}

TEST(BlockDecompression, SameAnswersAsTheLibraryForWholeStreams)
{
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(100), std::size_t(4096),
                                   std::size_t(8176), std::size_t(65536), std::size_t(300000)})
        for (const bool random : {false, true}) {
            const Bytes data = payload(size, random);
            std::vector<std::pair<std::string, Bytes>> streams;
            for (const int level : {0, 1, 6, 9})
                streams.emplace_back("zlib level " + std::to_string(level), zlibStream(data, level));
            for (const int level : {1, 12})
                streams.emplace_back("libdeflate level " + std::to_string(level), libdeflateStream(data, level));
            for (const auto& [encoder, stream] : streams) {
                const std::string what = std::to_string(size) + (random ? " random" : " text") + " bytes, " + encoder;
                // For 4096 bytes of data the capacities are 4096, 4097, 8192 and 8256: an exact
                // fit, then three with room left over, where the size returned has to shrink to
                // the data.
                for (const std::size_t capacity : {size, size + 1, size + 4096, 2 * size + 64})
                    expectSameAnswer({.input = &stream, .capacity = capacity},
                                     what + " into " + std::to_string(capacity));
                // At size 0 there is no smaller buffer, and size - 1 would wrap round to the
                // largest std::size_t.
                if (size > 0) {
                    expectSameAnswer({.input = &stream, .capacity = size - 1}, what + " into a byte short");
                    expectSameAnswer({.input = &stream, .capacity = size / 2}, what + " into half");
                    expectSameAnswer({.input = &stream, .capacity = 0}, what + " into an empty buffer");
                }
                // And the answer is the data.
                const Answer exact = answer(&libpff_decompress_data, {.input = &stream, .capacity = size});
                // Checked against the payload itself, because the comparisons above would also
                // pass if both definitions were wrong in the same way.
                ASSERT_EQ(exact.result, 1) << what;
                EXPECT_EQ(exact.bytes, data) << what;
            }
        }
}

TEST(BlockDecompression, SameAnswersAsTheLibraryForDamagedStreams)
{
    // Size 0 is left out because the check below also uses size - 1 as a capacity.
    for (const std::size_t size : {std::size_t(1), std::size_t(4096), std::size_t(8176), std::size_t(65536)})
        for (const bool random : {false, true})
            for (const int level : {0, 1, 9}) {
                const Bytes data = payload(size, random);
                const Bytes stream = zlibStream(data, level);
                const std::string what = std::to_string(size) + (random ? " random" : " text") + " bytes, level " +
                                         std::to_string(level) + ": ";
                // Tries each damaged stream with an exact, a short and a roomy buffer, since
                // damage and lack of room can both make a call fail and the two definitions must
                // agree on the outcome.
                auto check = [&](const Bytes& damaged, const std::string& how) {
                    for (const std::size_t capacity : {size, size - 1, size + 100})
                        expectSameAnswer({.input = &damaged, .capacity = capacity},
                                         what + how + " into " + std::to_string(capacity));
                };
                // A zlib stream has a two-byte header and ends in a four-byte Adler-32. Cutting 1
                // leaves part of the checksum, 4 removes it whole and 5 reaches the compressed
                // data; the last two cuts leave just the header, then a single byte.
                for (const std::size_t cut : {std::size_t(1), std::size_t(4), std::size_t(5), stream.size() / 2,
                                              stream.size() - 2, stream.size() - 1})
                    check(Bytes(stream.begin(), stream.end() - static_cast<std::ptrdiff_t>(cut)),
                          "the last " + std::to_string(cut) + " bytes cut");
                // These positions are the two header bytes, the middle of the stream and the first
                // and last bytes of the checksum.
                for (const std::size_t at :
                     {std::size_t(0), std::size_t(1), stream.size() / 2, stream.size() - 4, stream.size() - 1}) {
                    Bytes flipped = stream;
                    // Flips one bit. In the first byte 0x78 becomes 0x68, and the header's two
                    // bytes, read as one big-endian number, are no longer a multiple of 31 as zlib
                    // requires.
                    flipped[at] ^= 0x10;
                    check(flipped, "byte " + std::to_string(at) + " flipped");
                }
                // What follows the stream is in turn a zero byte, the start of another header, a
                // run of 0xFF and a second complete stream, which must not change how the
                // definitions agree.
                for (const Bytes& trailing : {Bytes{0}, Bytes{0x78, 0x9c}, Bytes(100, 0xFF), stream}) {
                    Bytes longer = stream;
                    longer.insert(longer.end(), trailing.begin(), trailing.end());
                    check(longer, std::to_string(trailing.size()) + " trailing bytes");
                }
            }
    const Bytes empty;
    expectSameAnswer({.input = &empty, .capacity = 100}, "no stream at all");
    const Bytes header{0x78, 0x9c};
    expectSameAnswer({.input = &header, .capacity = 100}, "a header alone");
    // The 0x20 bit in 0xBB announces a preset dictionary. The stream can't be decoded without one,
    // and this function has no argument to supply it.
    const Bytes dictionary{0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00, 0, 0, 0, 1};
    expectSameAnswer({.input = &dictionary, .capacity = 100}, "a preset dictionary");
}

TEST(BlockDecompression, SameRefusalsAsTheLibrary)
{
    const Bytes data = payload(4096, false);
    const Bytes stream = zlibStream(data, 6);
    // Method 1, the default in Call, is the one the other tests decode with. The stream here is a
    // good one, so only the method number can cause a refusal.
    for (const std::uint16_t method : {0, 2, 3, 8, 0xFFFF})
        expectSameAnswer({.input = &stream, .method = method, .capacity = 4096}, "method " + std::to_string(method));
    expectSameAnswer({.input = nullptr, .capacity = 4096}, "no compressed buffer");
    expectSameAnswer({.input = &stream, .capacity = 4096, .nullOutput = true}, "no output buffer");
    expectSameAnswer({.input = &stream, .capacity = 4096, .nullSize = true}, "no size");
    // The function writes into the copy made by answer(), whose contents are not collected, so
    // this case compares the result, the size and the error.
    expectSameAnswer({.input = &stream, .capacity = 4096, .outputIsInput = true}, "the output buffer is the input");
    expectSameAnswer({.input = &stream, .capacity = 4096, .givenSize = 0}, "a size of 0");
}

TEST(BlockDecompression, EachThreadDecompressesOnItsOwn)
{
    std::vector<Bytes> data;
    std::vector<Bytes> streams;
    for (std::size_t i = 0; i < 8; ++i) {
        // The lengths run from 8176 down to 6076 and text alternates with random bytes, so output
        // that belongs to another thread's stream would not match.
        data.push_back(payload(8176 - i * 300, i % 2 == 1));
        streams.push_back(zlibStream(data.back(), static_cast<int>(i % 10)));
    }
    // Each thread counts in its own element, so no lock is needed, and the assertion is left to
    // the main thread.
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Threads start on different streams and then go round all eight: thread 3 in
                // round 6 takes (3 + 6) % 8 = 1. In 200 rounds each thread decodes every stream 25
                // times.
                const std::size_t i = (t + static_cast<std::size_t>(round)) % 8;
                // The capacity fits the longest payload. Shorter ones match only if the size
                // returned is right, because the bytes are cut to it.
                const Answer got = answer(&libpff_decompress_data, {.input = &streams[i], .capacity = 8176});
                if (got.result != 1 || got.bytes != data[i])
                    ++wrong[t];
            }
        });
    // The counts may be read only once every thread has finished.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

// Streams no conforming encoder writes, each with a correct Adler-32, that
// libdeflate 1.14 decodes and zlib refuses (block_decompression.cpp says why
// they are answered anyway). Should a libdeflate release refuse one, the
// engine's answer becomes the library's again and this test says so.
TEST(BlockDecompression, StreamsOnlyLibdeflateReads)
{
    struct Case {
        const char* what;
        Bytes stream;
        Bytes decoded;
    };
    const Case cases[] = {
        {"a dynamic block with 31 distance codes",
         {0x78, 0x9c, 0xed, 0xde, 0x01, 0x09, 0x00, 0x00, 0x00, 0x80, 0xa0,
          0xad, 0xfe, 0x3f, 0xe1, 0x12, 0x5d, 0x22, 0x00, 0x62, 0x00, 0x62},
         Bytes(1, 'a')},
        {"a dynamic block with 287 literal/length codes",
         {0x78, 0x9c, 0xf5, 0xc1, 0x01, 0x09, 0x00, 0x00, 0x00, 0x80, 0xa0,
          0xad, 0xfe, 0x3f, 0xe1, 0x13, 0x15, 0x00, 0x62, 0x00, 0x62},
         Bytes(1, 'a')},
        {"a fixed block using length code 286",
         {0x78, 0x9c, 0x4b, 0x1c, 0x03, 0x00, 0xd9, 0xa8, 0x62, 0x24},
         Bytes(259, 'a')},
        {"a single literal/length code sent as the bit 1",
         {0x78, 0x9c, 0xed, 0xc1, 0x01, 0x09, 0x00, 0x00, 0x00, 0x80,
          0xa0, 0xff, 0xaf, 0x5d, 0xa2, 0x01, 0x00, 0x00, 0x00, 0x01},
         Bytes()},
        {"a match with an empty distance code",
         {0x78, 0x9c, 0xed, 0xc0, 0x01, 0x09, 0x00, 0x00, 0x00, 0x80, 0xa0,
          0xad, 0xfe, 0x3f, 0x51, 0x4b, 0x2c, 0x03, 0xce, 0x01, 0x85},
         Bytes(4, 'a')},
        {"a single distance code sent as the bit 1",
         {0x78, 0x9c, 0xed, 0xc0, 0x01, 0x09, 0x00, 0x00, 0x00, 0x80, 0xa0,
          0xad, 0xfe, 0x3f, 0x51, 0x47, 0xf4, 0x00, 0x03, 0xce, 0x01, 0x85},
         Bytes(4, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The longest expected output is 259 bytes, so lack of room can't be the reason for a
        // refusal.
        const Call call{.input = &c.stream, .capacity = 300};
        const Answer library = answer(libraryDecompress(), call);
        // Pins the library's refusal as well, so the test fails if the library starts to accept
        // one of these streams. The size went in as 300, so 0 shows that the library reset it.
        EXPECT_EQ(library.result, -1);
        EXPECT_EQ(library.size, 0u);
        const Answer engine = answer(&libpff_decompress_data, call);
        EXPECT_EQ(engine.result, 1);
        // Also checks the size returned, since the bytes are cut to it: the case that decodes to
        // nothing must report 0.
        EXPECT_EQ(engine.bytes, c.decoded);
    }
}
