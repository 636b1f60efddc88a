// The decoding of the compressible encoding (MS-PST 5.1), which libpff
// applies to every external data block of a store that uses it (most OSTs and
// PSTs), one table look-up a byte (a twentieth of a conversion). This unit
// defines the library's exported libpff_encryption_decrypt, which takes
// precedence over the library's through the dynamic linker (libpff calls it
// through its PLT), with the PST writer's substitution
// (platform/block_encoding): the same table, 32 bytes a step where the
// processor has AVX2. The checked release decodes in place and answers the
// number of bytes decoded (`size`), or -1 with an error for a type other than
// none (0), compressible (1) and high (2), null data or a size above
// SSIZE_MAX. The compressible calls it would answer are answered here; every
// other call (no encoding, the cyclic "high" one, one it refuses) and every
// call with a libpff release other than the one checked goes to the library's
// own function. Nothing calls it by name: the engine's link options keep it in
// every program.

#include "engine/ost/libpff_api.h"
#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "platform/block_encoding/block_encoding.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

// Not in libpff's public headers: libpff_encryption.h of the release.
extern "C" ssize_t libpff_encryption_decrypt(std::uint8_t encryption_type, std::uint32_t key, std::uint8_t* data,
                                             std::size_t size, libpff_error_t** error);

namespace engine {

namespace {

using DecryptFunction = decltype(&libpff_encryption_decrypt);

// LIBPFF_ENCRYPTION_TYPE_COMPRESSIBLE of libpff/definitions.h.
constexpr std::uint8_t kCompressible = LIBPFF_ENCRYPTION_TYPE_COMPRESSIBLE;

DecryptFunction libraryDecrypt()
{
    static const DecryptFunction function = libraryDefinition<DecryptFunction>("libpff_encryption_decrypt");
    return function;
}

bool checkedLibrary()
{
    static const bool checked = checkedLibpffRelease() && libraryDecrypt() != nullptr;
    return checked;
}

}  // namespace

}  // namespace engine

extern "C" ssize_t libpff_encryption_decrypt(std::uint8_t encryption_type, std::uint32_t key, std::uint8_t* data,
                                             std::size_t size, libpff_error_t** error)
{
    if (!engine::checkedLibrary() || encryption_type != engine::kCompressible || !data ||
        size > static_cast<std::size_t>(std::numeric_limits<ssize_t>::max()))
        return engine::libraryDecrypt()(encryption_type, key, data, size, error);
    const std::span bytes(reinterpret_cast<std::byte*>(data), size);
    block_encoding::unpermute(bytes, bytes);
    return static_cast<ssize_t>(size);
}
