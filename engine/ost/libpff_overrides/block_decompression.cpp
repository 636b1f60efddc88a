// The decompression of every compressed block of an Outlook 2013+ OST (the
// 4 KiB-page format stores its data blocks zlib-compressed): libpff 20180714
// inflates each with zlib's uncompress, 13% of a conversion's CPU. This unit
// defines the library's exported libpff_decompress_data, which takes
// precedence over the library's through the dynamic linker, and inflates with
// libdeflate, two to three times as fast on whole buffers. Nothing calls it by
// name: the engine's link options keep it in every program.
//
// The release's function (checked against its machine code): null buffers,
// one buffer given as both and a method other than 1 (deflate) are refused
// with -1 and an error; otherwise uncompress(), whose Z_OK sets the size to
// the bytes written and returns 1, Z_BUF_ERROR (the output does not fit)
// doubles the size and returns 0, and every other result sets the size to 0
// and returns -1 (Z_DATA_ERROR without an error). uncompress stops at the end
// of the zlib stream: bytes after its Adler-32 are not looked at, as
// libdeflate_zlib_decompress does not look at them either.
//
// Served here: method 1, a non-empty output buffer apart from the input and a
// stream libdeflate decompresses whole within the buffer. The bytes and the
// size are zlib's, since both decode the stream to the same bytes and check
// the same Adler-32. Every refusal and every stream libdeflate cannot
// decompress (bad data, a truncated stream, too small a buffer) goes to the
// library's own function, so that the error, the size and the return value
// are the library's. The output buffer past the size returned is scratch:
// libdeflate may write there (a match is copied a word at a time), zlib does
// not.
//
// Where the two differ: a few streams no conforming encoder writes, each with
// a correct Adler-32, are decoded by libdeflate 1.14 and refused by zlib
// 1.2.13 (which libpff reports as a block it cannot read): a dynamic block
// declaring more than 286 literal/length or 30 distance codes (RFC 1951 allows
// HDIST up to 32), a fixed block using literal/length code 286 or 287 or
// distance code 30 or 31, a code of a single symbol sent as the bit 1, and a
// match in a block whose distance code is empty. Telling them apart would
// take a second decoding of every stream; the test
// BlockDecompression.StreamsOnlyLibdeflateReads pins all but the distance
// code 30 (which needs 24 KiB of output before it).

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

extern "C" int libpff_decompress_data(const std::uint8_t* compressed_data, std::size_t compressed_data_size,
                                      std::uint16_t compression_method, std::uint8_t* uncompressed_data,
                                      std::size_t* uncompressed_data_size, libpff_error_t** error);

namespace engine {

namespace {

using DecompressFunction = decltype(&libpff_decompress_data);

// LIBPFF_COMPRESSION_METHOD_DEFLATE of the release.
constexpr std::uint16_t kDeflate = 1;

DecompressFunction libraryDecompress()
{
    static const DecompressFunction function = libraryDefinition<DecompressFunction>("libpff_decompress_data");
    return function;
}

bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && libraryDecompress() != nullptr;
    return checked;
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One decompressor a thread (some 10 KB of tables), made on the thread's
// first block and freed with the thread; null when it could not be made.
libdeflate_decompressor* threadDecompressor()
{
    thread_local const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// Whether the two buffers share a byte.
bool overlap(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize)
{
    const std::less<const std::uint8_t*> before;
    return before(a, b + bSize) && before(b, a + aSize);
}

}  // namespace

}  // namespace engine

extern "C" int libpff_decompress_data(const std::uint8_t* compressed_data, std::size_t compressed_data_size,
                                      std::uint16_t compression_method, std::uint8_t* uncompressed_data,
                                      std::size_t* uncompressed_data_size, libpff_error_t** error)
{
    if (engine::checkedLibrary() && compression_method == engine::kDeflate && compressed_data && uncompressed_data &&
        uncompressed_data_size && *uncompressed_data_size != 0 &&
        !engine::overlap(compressed_data, compressed_data_size, uncompressed_data, *uncompressed_data_size)) {
        if (libdeflate_decompressor* decompressor = engine::threadDecompressor()) {
            std::size_t written = 0;
            if (libdeflate_zlib_decompress(decompressor, compressed_data, compressed_data_size, uncompressed_data,
                                           *uncompressed_data_size, &written) == LIBDEFLATE_SUCCESS) {
                *uncompressed_data_size = written;
                return 1;
            }
        }
    }
    return engine::libraryDecompress()(compressed_data, compressed_data_size, compression_method, uncompressed_data,
                                       uncompressed_data_size, error);
}
