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
// "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"): 16-byte
// lanes are folded forward over the data, then into one lane, then reduced to
// 32 bits (Barrett). A lane is folded D bytes on by multiplying its low half by
// x^(8D+32) and its high half by x^(8D-32) modulo P, bit-reflected: each
// constant below is bitreverse32(x^e mod P) << 1 for those two exponents e,
// with P unreflected (0x104C11DB7) (kFold256: e = 2080 and 2016), which is how
// any other distance's would be computed. Runs over every block written and
// read. Each kernel keeps four lanes or more in flight, since a multiply's
// latency is several times its issue rate: four in xmm registers (64 bytes a
// step, three to four times zlib's table on blocks of a few KB), four in two
// ymm registers (twice that again: VPCLMULQDQ on 32 bytes costs what PCLMULQDQ
// costs on 16), sixteen in four zmm registers (256 bytes a step). Below 64
// bytes one lane, 16 bytes a step, still beats the table, which takes only runs
// shorter than a lane.
constexpr std::uint64_t kFold256[2] = {0x011542778A, 0x01322D1430};
constexpr std::uint64_t kFold64[2] = {0x0154442BD4, 0x01C6E41596};
constexpr std::uint64_t kFold48[2] = {0x003DB1ECDC, 0x0174359406};
constexpr std::uint64_t kFold32[2] = {0x00F1DA05AA, 0x015A546366};
constexpr std::uint64_t kFold16[2] = {0x01751997D0, 0x00CCAA009E};
constexpr std::uint64_t kFold8 = 0x0163CD6124;                       // x^64: 64 bits to 32 on
constexpr std::uint64_t kBarrett[2] = {0x01DB710641, 0x01F7011641};  // P and mu

// Byte shuffles (PSHUFB: 0x80 clears a byte) that move a lane n bytes, for the
// last 1 to 15 bytes of a run: from kShift + n, a lane's first n bytes moved
// to its end; from kShift + 16 + n, its last 16 - n bytes moved to its start.
alignas(16) constexpr unsigned char kShift[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

#define TARVEL_CLMUL __attribute__((target("pclmul,sse4.1")))
#define TARVEL_CLMUL256 __attribute__((target("pclmul,sse4.1,avx2,vpclmulqdq")))
#define TARVEL_WIDE_CLMUL __attribute__((target("pclmul,sse4.1,avx512f,vpclmulqdq")))

TARVEL_CLMUL __m128i constants(const std::uint64_t (&k)[2])
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
}

TARVEL_CLMUL __m128i load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

TARVEL_CLMUL __m128i fold(__m128i acc, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// The lane `x0` folded on over the `n` bytes left at `p` (any number: at least
// 16 bytes were folded into `x0`, from just before `p`), then reduced.
TARVEL_CLMUL std::uint32_t finish(__m128i x0, const std::byte* p, std::size_t n)
{
    __m128i k = constants(kFold16);
    for (; n >= 16; p += 16, n -= 16)
        x0 = fold(x0, k, load(p));
    if (n > 0) {
        // Zero bytes before a run leave its CRC as it is: the lane and the n
        // bytes after it are, as 16 + n bytes behind 16 - n zeros, two lanes:
        // the lane's first n bytes behind zeros, then its last 16 - n bytes
        // and the n bytes (the end of the 16 bytes before the run's end).
        const __m128i toEnd = load(kShift + n), toStart = load(kShift + 16 + n);
        const __m128i first = _mm_shuffle_epi8(x0, toEnd);
        const __m128i last = _mm_blendv_epi8(_mm_shuffle_epi8(x0, toStart), load(p + n - 16), toStart);
        x0 = fold(first, k, last);
    }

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

TARVEL_CLMUL __m128i firstLane(const std::byte* p, std::uint32_t crc)
{
    return _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
}

// One lane, 16 bytes a step. `n` is at least 16.
TARVEL_CLMUL std::uint32_t crcByLane(const std::byte* p, std::size_t n, std::uint32_t crc)
{
    return finish(firstLane(p, crc), p + 16, n - 16);
}

// Four lanes in xmm registers, 64 bytes a step. `n` is at least 64.
TARVEL_CLMUL std::uint32_t crcByClmul128(const std::byte* p, std::size_t n, std::uint32_t crc)
{
    __m128i x0 = firstLane(p, crc), x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k = constants(kFold64);
    for (; n >= 64; p += 64, n -= 64) {
        x0 = fold(x0, k, load(p));
        x1 = fold(x1, k, load(p + 16));
        x2 = fold(x2, k, load(p + 32));
        x3 = fold(x3, k, load(p + 48));
    }
    // The lanes are 48, 32, 16 and 0 bytes before the last one's end.
    x0 = fold(x0, constants(kFold48), fold(x1, constants(kFold32), fold(x2, constants(kFold16), x3)));
    return finish(x0, p, n);
}

TARVEL_CLMUL256 __m256i fold(__m256i acc, __m256i k, __m256i next)
{
    const __m256i lo = _mm256_clmulepi64_epi128(acc, k, 0x00);
    const __m256i hi = _mm256_clmulepi64_epi128(acc, k, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(lo, hi), next);
}

TARVEL_CLMUL256 __m256i broadcast256(const std::uint64_t (&k)[2])
{
    return _mm256_broadcastsi128_si256(constants(k));
}

TARVEL_CLMUL256 __m256i load256(const std::byte* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Four lanes in two ymm registers, 64 bytes a step. `n` is at least 64.
// (Four registers, 128 bytes a step, measured no faster on blocks, slower on
// pages.)
TARVEL_CLMUL256 std::uint32_t crcByClmul256(const std::byte* p, std::size_t n, std::uint32_t crc)
{
    __m256i y0 = _mm256_xor_si256(load256(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i y1 = load256(p + 32);
    p += 64;
    n -= 64;
    const __m256i k = broadcast256(kFold64);
    for (; n >= 64; p += 64, n -= 64) {
        y0 = fold(y0, k, load256(p));
        y1 = fold(y1, k, load256(p + 32));
    }
    y0 = fold(y0, broadcast256(kFold32), y1);
    const __m128i x0 = fold(_mm256_castsi256_si128(y0), constants(kFold16), _mm256_extracti128_si256(y0, 1));
    // The upper halves cleared before the 128-bit code: left dirty, each of its
    // instructions would wait on them.
    _mm256_zeroupper();
    return finish(x0, p, n);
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
// least 256.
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
    _mm256_zeroupper();  // as in crcByClmul256
    return finish(x0, p, n);
}
#endif

}  // namespace

bool crcKernelAvailable(CrcKernel kernel)
{
#if defined(__x86_64__)
    // Each looked up once.
    static const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    static const bool wide = clmul && __builtin_cpu_supports("vpclmulqdq");
    static const bool clmul256 = wide && __builtin_cpu_supports("avx2");
    static const bool clmul512 = clmul256 && __builtin_cpu_supports("avx512f");  // and below 256 bytes the ymm kernel
    switch (kernel) {
    case CrcKernel::Table:
        return true;
    case CrcKernel::Clmul128:
        return clmul;
    case CrcKernel::Clmul256:
        return clmul256;
    case CrcKernel::Clmul512:
        return clmul512;
    }
    return false;
#else
    return kernel == CrcKernel::Table;
#endif
}

std::uint32_t computeCrcBy(CrcKernel kernel, std::span<const std::byte> data, std::uint32_t crc)
{
    const std::byte* p = data.data();
    const std::size_t n = data.size();
    if (n == 0)
        return crc;
#if defined(__x86_64__)
    if (n >= 16) {
        switch (kernel) {
        case CrcKernel::Table:
            break;
        case CrcKernel::Clmul512:
            if (n >= 256)
                return crcByWideClmul(p, n, crc);
            [[fallthrough]];
        case CrcKernel::Clmul256:
            return n >= 64 ? crcByClmul256(p, n, crc) : crcByLane(p, n, crc);
        case CrcKernel::Clmul128:
            return n >= 64 ? crcByClmul128(p, n, crc) : crcByLane(p, n, crc);
        }
    }
#else
    (void)kernel;
#endif
    return crcByZlib(p, n, crc);
}

std::uint32_t computeCrc(std::span<const std::byte> data, std::uint32_t crc)
{
    static const CrcKernel widest = [] {
        for (CrcKernel k : {CrcKernel::Clmul512, CrcKernel::Clmul256, CrcKernel::Clmul128})
            if (crcKernelAvailable(k))
                return k;
        return CrcKernel::Table;
    }();
    return computeCrcBy(widest, data, crc);
}

}  // namespace checksum
