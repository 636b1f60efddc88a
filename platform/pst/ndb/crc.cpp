#include "platform/pst/ndb/crc.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pst::ndb {

namespace {

// zlib's crc32 is the same CRC with the register inverted before and after:
// inverting around it gives the plain register update the format uses.
std::uint32_t crcByZlib(const std::byte* p, std::size_t n, std::uint32_t crc)
{
    return static_cast<std::uint32_t>(~crc32_z(~crc & 0xFFFFFFFFul, reinterpret_cast<const Bytef*>(p), n)) &
           0xFFFFFFFFu;
}

#if defined(__x86_64__)
// Carry-less multiply folding of the reflected CRC-32 (as in Intel's paper
// "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"): four
// 16-byte lanes are folded forward 64 bytes a step, then into one lane, then
// reduced to 32 bits (Barrett). The constants are powers of x modulo P for
// each fold distance, bit-reflected, and the reduction's P and mu.
// Runs over every block written and read, ten times zlib's table speed.
constexpr std::uint64_t kFold64[2] = {0x0154442BD4, 0x01C6E41596};   // a lane 64 bytes on
constexpr std::uint64_t kFold16[2] = {0x01751997D0, 0x00CCAA009E};   // a lane 16 bytes on
constexpr std::uint64_t kFold8 = 0x0163CD6124;                       // 64 bits to 32 on
constexpr std::uint64_t kBarrett[2] = {0x01DB710641, 0x01F7011641};  // P and mu

__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i acc, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

__attribute__((target("pclmul,sse4.1"))) __m128i load(const std::byte* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// `n` is at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t crcByClmul(const std::byte* p, std::size_t n, std::uint32_t crc)
{
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    n -= 64;
    __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFold64));
    for (; n >= 64; p += 64, n -= 64) {
        x0 = fold(x0, k, load(p));
        x1 = fold(x1, k, load(p + 16));
        x2 = fold(x2, k, load(p + 32));
        x3 = fold(x3, k, load(p + 48));
    }
    k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFold16));
    x0 = fold(x0, k, x1);
    x0 = fold(x0, k, x2);
    x0 = fold(x0, k, x3);
    for (; n >= 16; p += 16, n -= 16)
        x0 = fold(x0, k, load(p));

    // 128 bits to 64: the low half times x^(128-32) into the high half, then
    // the low 32 bits of that times x^64.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i t = _mm_clmulepi64_si128(x0, k, 0x10);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), t);
    t = _mm_srli_si128(x0, 4);
    x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), _mm_cvtsi64_si128(static_cast<long long>(kFold8)), 0x00);
    x0 = _mm_xor_si128(x0, t);

    // Barrett reduction of the 64 bits left to the 32-bit remainder.
    k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBarrett));
    t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x0, 1));
}

bool hasClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

}  // namespace

std::uint32_t computeCrc(ByteSpan data, std::uint32_t crc)
{
    const std::byte* p = data.data();
    std::size_t n = data.size();
#if defined(__x86_64__)
    if (n >= 64 && hasClmul()) {
        const std::size_t wide = n & ~std::size_t{15};
        crc = crcByClmul(p, wide, crc);
        p += wide;
        n -= wide;
    }
#endif
    return n == 0 ? crc : crcByZlib(p, n, crc);
}

}  // namespace pst::ndb
