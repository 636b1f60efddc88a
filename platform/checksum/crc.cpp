#include "platform/checksum/crc.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace checksum {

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
// "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"): sixteen
// 16-byte lanes, in four 64-byte registers, are folded forward over the data,
// then into one lane, then reduced to 32 bits (Barrett). A lane is folded D
// bytes on by multiplying its low half by x^(8D+32) and its high half by
// x^(8D-32) modulo P, bit-reflected. Runs over every block written and read,
// about ten times zlib's table speed. Without 64-byte carry-less multiplies
// zlib stays: one 16-byte lane at a time is no faster than its table.
constexpr std::uint64_t kFold256[2] = {0x011542778A, 0x01322D1430};
constexpr std::uint64_t kFold64[2] = {0x0154442BD4, 0x01C6E41596};
constexpr std::uint64_t kFold48[2] = {0x003DB1ECDC, 0x0174359406};
constexpr std::uint64_t kFold32[2] = {0x00F1DA05AA, 0x015A546366};
constexpr std::uint64_t kFold16[2] = {0x01751997D0, 0x00CCAA009E};
constexpr std::uint64_t kFold8 = 0x0163CD6124;                       // x^64: 64 bits to 32 on
constexpr std::uint64_t kBarrett[2] = {0x01DB710641, 0x01F7011641};  // P and mu

#define TARVEL_CLMUL __attribute__((target("pclmul,sse4.1")))
#define TARVEL_WIDE_CLMUL __attribute__((target("pclmul,sse4.1,avx512f,vpclmulqdq")))

TARVEL_CLMUL __m128i constants(const std::uint64_t (&k)[2])
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
}

TARVEL_CLMUL __m128i load(const std::byte* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

TARVEL_CLMUL __m128i fold(__m128i acc, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// The last 16-byte pieces folded into `x0`, then the remainder of it all.
TARVEL_CLMUL std::uint32_t finish(__m128i x0, const std::byte* p, std::size_t n)
{
    __m128i k = constants(kFold16);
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
    k = constants(kBarrett);
    t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x0, 1));
}

TARVEL_WIDE_CLMUL __m512i fold(__m512i acc, __m512i k, __m512i next)
{
    const __m512i lo = _mm512_clmulepi64_epi128(acc, k, 0x00);
    const __m512i hi = _mm512_clmulepi64_epi128(acc, k, 0x11);
    return _mm512_xor_si512(_mm512_xor_si512(lo, hi), next);
}

TARVEL_WIDE_CLMUL __m512i broadcast(const std::uint64_t (&k)[2])
{
    const auto lo = static_cast<long long>(k[0]), hi = static_cast<long long>(k[1]);
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

// Sixteen lanes, in four 64-byte registers, 256 bytes a step. `n` is at
// least 256 and a multiple of 16.
TARVEL_WIDE_CLMUL std::uint32_t crcByWideClmul(const std::byte* p, std::size_t n, std::uint32_t crc)
{
    __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(p),
                                  _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128), z3 = _mm512_loadu_si512(p + 192);
    p += 256;
    n -= 256;
    __m512i k = broadcast(kFold256);
    for (; n >= 256; p += 256, n -= 256) {
        z0 = fold(z0, k, _mm512_loadu_si512(p));
        z1 = fold(z1, k, _mm512_loadu_si512(p + 64));
        z2 = fold(z2, k, _mm512_loadu_si512(p + 128));
        z3 = fold(z3, k, _mm512_loadu_si512(p + 192));
    }
    k = broadcast(kFold64);
    z0 = fold(z0, k, z1);
    z0 = fold(z0, k, z2);
    z0 = fold(z0, k, z3);
    // The four lanes of z0 are 48, 32, 16 and 0 bytes before the end: each
    // folded that far on, they add up to one lane.
    const __m512i toEnd = _mm512_set_epi64(0, 0, static_cast<long long>(kFold16[1]), static_cast<long long>(kFold16[0]),
                                           static_cast<long long>(kFold32[1]), static_cast<long long>(kFold32[0]),
                                           static_cast<long long>(kFold48[1]), static_cast<long long>(kFold48[0]));
    // (The last lane is kept as it is, its factors being zero.)
    const __m512i moved = fold(z0, toEnd, _mm512_maskz_mov_epi64(0xC0, z0));
    alignas(64) std::byte lanes[64];
    _mm512_store_si512(lanes, moved);
    const __m128i x0 = _mm_xor_si128(_mm_xor_si128(load(lanes), load(lanes + 16)),
                                     _mm_xor_si128(load(lanes + 32), load(lanes + 48)));
    return finish(x0, p, n);
}

bool hasWideClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1") &&
                            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return has;
}
#endif

}  // namespace

std::uint32_t computeCrc(std::span<const std::byte> data, std::uint32_t crc)
{
    const std::byte* p = data.data();
    std::size_t n = data.size();
#if defined(__x86_64__)
    if (n >= 256 && hasWideClmul()) {
        const std::size_t whole = n & ~std::size_t{15};
        crc = crcByWideClmul(p, whole, crc);
        p += whole;
        n -= whole;
    }
#endif
    return n == 0 ? crc : crcByZlib(p, n, crc);
}

}  // namespace checksum
