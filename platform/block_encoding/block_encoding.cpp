#include "platform/block_encoding/block_encoding.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace block_encoding {

namespace {

// mpbbCrypt of MS-PST 5.1: the substitution R, the self-inverse S, and I, the
// inverse of R, computed here rather than stored a third time.
// clang-format off
constexpr std::array<std::uint8_t, 256> kR = {
    0x41, 0x36, 0x13, 0x62, 0xA8, 0x21, 0x6E, 0xBB, 0xF4, 0x16, 0xCC, 0x04, 0x7F, 0x64, 0xE8, 0x5D,
    0x1E, 0xF2, 0xCB, 0x2A, 0x74, 0xC5, 0x5E, 0x35, 0xD2, 0x95, 0x47, 0x9E, 0x96, 0x2D, 0x9A, 0x88,
    0x4C, 0x7D, 0x84, 0x3F, 0xDB, 0xAC, 0x31, 0xB6, 0x48, 0x5F, 0xF6, 0xC4, 0xD8, 0x39, 0x8B, 0xE7,
    0x23, 0x3B, 0x38, 0x8E, 0xC8, 0xC1, 0xDF, 0x25, 0xB1, 0x20, 0xA5, 0x46, 0x60, 0x4E, 0x9C, 0xFB,
    0xAA, 0xD3, 0x56, 0x51, 0x45, 0x7C, 0x55, 0x00, 0x07, 0xC9, 0x2B, 0x9D, 0x85, 0x9B, 0x09, 0xA0,
    0x8F, 0xAD, 0xB3, 0x0F, 0x63, 0xAB, 0x89, 0x4B, 0xD7, 0xA7, 0x15, 0x5A, 0x71, 0x66, 0x42, 0xBF,
    0x26, 0x4A, 0x6B, 0x98, 0xFA, 0xEA, 0x77, 0x53, 0xB2, 0x70, 0x05, 0x2C, 0xFD, 0x59, 0x3A, 0x86,
    0x7E, 0xCE, 0x06, 0xEB, 0x82, 0x78, 0x57, 0xC7, 0x8D, 0x43, 0xAF, 0xB4, 0x1C, 0xD4, 0x5B, 0xCD,
    0xE2, 0xE9, 0x27, 0x4F, 0xC3, 0x08, 0x72, 0x80, 0xCF, 0xB0, 0xEF, 0xF5, 0x28, 0x6D, 0xBE, 0x30,
    0x4D, 0x34, 0x92, 0xD5, 0x0E, 0x3C, 0x22, 0x32, 0xE5, 0xE4, 0xF9, 0x9F, 0xC2, 0xD1, 0x0A, 0x81,
    0x12, 0xE1, 0xEE, 0x91, 0x83, 0x76, 0xE3, 0x97, 0xE6, 0x61, 0x8A, 0x17, 0x79, 0xA4, 0xB7, 0xDC,
    0x90, 0x7A, 0x5C, 0x8C, 0x02, 0xA6, 0xCA, 0x69, 0xDE, 0x50, 0x1A, 0x11, 0x93, 0xB9, 0x52, 0x87,
    0x58, 0xFC, 0xED, 0x1D, 0x37, 0x49, 0x1B, 0x6A, 0xE0, 0x29, 0x33, 0x99, 0xBD, 0x6C, 0xD9, 0x94,
    0xF3, 0x40, 0x54, 0x6F, 0xF0, 0xC6, 0x73, 0xB8, 0xD6, 0x3E, 0x65, 0x18, 0x44, 0x1F, 0xDD, 0x67,
    0x10, 0xF1, 0x0C, 0x19, 0xEC, 0xAE, 0x03, 0xA1, 0x14, 0x7B, 0xA9, 0x0B, 0xFF, 0xF8, 0xA3, 0xC0,
    0xA2, 0x01, 0xF7, 0x2E, 0xBC, 0x24, 0x68, 0x75, 0x0D, 0xFE, 0xBA, 0x2F, 0xB5, 0xD0, 0xDA, 0x3D};
// clang-format on

// clang-format off
constexpr std::array<std::uint8_t, 256> kS = {
    0x14, 0x53, 0x0F, 0x56, 0xB3, 0xC8, 0x7A, 0x9C, 0xEB, 0x65, 0x48, 0x17, 0x16, 0x15, 0x9F, 0x02,
    0xCC, 0x54, 0x7C, 0x83, 0x00, 0x0D, 0x0C, 0x0B, 0xA2, 0x62, 0xA8, 0x76, 0xDB, 0xD9, 0xED, 0xC7,
    0xC5, 0xA4, 0xDC, 0xAC, 0x85, 0x74, 0xD6, 0xD0, 0xA7, 0x9B, 0xAE, 0x9A, 0x96, 0x71, 0x66, 0xC3,
    0x63, 0x99, 0xB8, 0xDD, 0x73, 0x92, 0x8E, 0x84, 0x7D, 0xA5, 0x5E, 0xD1, 0x5D, 0x93, 0xB1, 0x57,
    0x51, 0x50, 0x80, 0x89, 0x52, 0x94, 0x4F, 0x4E, 0x0A, 0x6B, 0xBC, 0x8D, 0x7F, 0x6E, 0x47, 0x46,
    0x41, 0x40, 0x44, 0x01, 0x11, 0xCB, 0x03, 0x3F, 0xF7, 0xF4, 0xE1, 0xA9, 0x8F, 0x3C, 0x3A, 0xF9,
    0xFB, 0xF0, 0x19, 0x30, 0x82, 0x09, 0x2E, 0xC9, 0x9D, 0xA0, 0x86, 0x49, 0xEE, 0x6F, 0x4D, 0x6D,
    0xC4, 0x2D, 0x81, 0x34, 0x25, 0x87, 0x1B, 0x88, 0xAA, 0xFC, 0x06, 0xA1, 0x12, 0x38, 0xFD, 0x4C,
    0x42, 0x72, 0x64, 0x13, 0x37, 0x24, 0x6A, 0x75, 0x77, 0x43, 0xFF, 0xE6, 0xB4, 0x4B, 0x36, 0x5C,
    0xE4, 0xD8, 0x35, 0x3D, 0x45, 0xB9, 0x2C, 0xEC, 0xB7, 0x31, 0x2B, 0x29, 0x07, 0x68, 0xA3, 0x0E,
    0x69, 0x7B, 0x18, 0x9E, 0x21, 0x39, 0xBE, 0x28, 0x1A, 0x5B, 0x78, 0xF5, 0x23, 0xCA, 0x2A, 0xB0,
    0xAF, 0x3E, 0xFE, 0x04, 0x8C, 0xE7, 0xE5, 0x98, 0x32, 0x95, 0xD3, 0xF6, 0x4A, 0xE8, 0xA6, 0xEA,
    0xE9, 0xF3, 0xD5, 0x2F, 0x70, 0x20, 0xF2, 0x1F, 0x05, 0x67, 0xAD, 0x55, 0x10, 0xCE, 0xCD, 0xE3,
    0x27, 0x3B, 0xDA, 0xBA, 0xD7, 0xC2, 0x26, 0xD4, 0x91, 0x1D, 0xD2, 0x1C, 0x22, 0x33, 0xF8, 0xFA,
    0xF1, 0x5A, 0xEF, 0xCF, 0x90, 0xB6, 0x8B, 0xB5, 0xBD, 0xC0, 0xBF, 0x08, 0x97, 0x1E, 0x6C, 0xE2,
    0x61, 0xE0, 0xC6, 0xC1, 0x59, 0xAB, 0xBB, 0x58, 0xDE, 0x5F, 0xDF, 0x60, 0x79, 0x7E, 0xB2, 0x8A};
// clang-format on

constexpr std::array<std::uint8_t, 256> invert(const std::array<std::uint8_t, 256>& t)
{
    std::array<std::uint8_t, 256> out{};
    for (std::size_t i = 0; i < 256; ++i)
        out[t[i]] = static_cast<std::uint8_t>(i);
    return out;
}

constexpr std::array<std::uint8_t, 256> kI = invert(kR);

#if defined(__x86_64__)
// 64 bytes a step: the 256-byte table sits in four registers, and two
// two-register byte permutes (VPERMI2B) look up the low and high halves,
// chosen by each byte's top bit. Permuting every attachment block byte by
// byte costs more than writing it.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t
substituteWide(const unsigned char* from, unsigned char* to, std::size_t n, const std::uint8_t* t)
{
    const __m512i t0 = _mm512_loadu_si512(t), t1 = _mm512_loadu_si512(t + 64);
    const __m512i t2 = _mm512_loadu_si512(t + 128), t3 = _mm512_loadu_si512(t + 192);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(from + i);
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        _mm512_storeu_si512(to + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    return i;
}

#define TARVEL_SUBSTITUTE_AVX2 __attribute__((target("avx2")))

// The 256-byte table as its sixteen rows of 16 (the bytes of one high
// nibble), each in both halves of a register.
struct TableRows {
    __m256i row[16];
};

TARVEL_SUBSTITUTE_AVX2 TableRows rowsOf(const std::uint8_t* t)
{
    TableRows rows;
    for (std::ptrdiff_t r = 0; r < 16; ++r)
        rows.row[r] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * r)));
    return rows;
}

// 32 bytes: each row looked up by the low nibbles (VPSHUFB, which gives 0
// where the index's top bit is set: rows 0-7 are looked up by the bytes with
// it cleared, rows 8-15 by the others, and an OR of each pair leaves the row
// of each byte's top bit), then the eight answers narrowed to one by a tree of
// blends on bits 4, 5 and 6 (VPBLENDVB chooses by each byte's top bit:
// shifting the 16-bit words left by 3, 2 and 1 brings those bits there). Some
// three to four times the table's speed; sixteen masked look-ups (a compare or
// a saturating add, a shuffle and an OR for each row) measured half as fast,
// the same tree blending on the top bit too a tenth slower.
TARVEL_SUBSTITUTE_AVX2 inline __attribute__((always_inline)) __m256i substitute32(__m256i x, const TableRows& rows)
{
    const __m256i topClear = _mm256_and_si256(x, _mm256_set1_epi8(static_cast<char>(0x8F)));
    const __m256i topSet = _mm256_xor_si256(topClear, _mm256_set1_epi8(static_cast<char>(0x80)));
    const __m256i bit4 = _mm256_slli_epi16(x, 3), bit5 = _mm256_slli_epi16(x, 2), bit6 = _mm256_slli_epi16(x, 1);
    __m256i rows8[8];
    for (int r = 0; r < 8; ++r)
        rows8[r] = _mm256_or_si256(_mm256_shuffle_epi8(rows.row[r], topClear),
                                   _mm256_shuffle_epi8(rows.row[r + 8], topSet));
    __m256i rows4[4];
    for (std::ptrdiff_t r = 0; r < 4; ++r)
        rows4[r] = _mm256_blendv_epi8(rows8[2 * r], rows8[2 * r + 1], bit4);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(rows4[0], rows4[1], bit5),
                              _mm256_blendv_epi8(rows4[2], rows4[3], bit5), bit6);
}

// All of `n` (at least 32) bytes, 32 a step; the last 32 are read before
// anything is written, so that their step, overlapping the one before when `n`
// is not a multiple of 32, reads the bytes as they were even in place.
TARVEL_SUBSTITUTE_AVX2 void substituteAvx2(const unsigned char* from, unsigned char* to, std::size_t n,
                                           const std::uint8_t* t)
{
    const TableRows rows = rowsOf(t);
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 32));
    for (std::size_t i = 0; i + 32 < n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), substitute32(x, rows));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n - 32), substitute32(last, rows));
}

enum class SubstituteKernel { Table, Avx2, Vbmi };

SubstituteKernel substituteKernel()
{
    static const SubstituteKernel kernel = [] {
        // (The VBMI kernel's last 32 to 63 bytes take the AVX2 one.)
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx2"))
            return SubstituteKernel::Vbmi;
        if (__builtin_cpu_supports("avx2"))
            return SubstituteKernel::Avx2;
        return SubstituteKernel::Table;
    }();
    return kernel;
}
#endif

// From `from` to `to` (of its size, or the same bytes): copying while
// substituting spares a pass over a block that is being copied anyway.
void substitute(std::span<const std::byte> from, std::span<std::byte> to, const std::array<std::uint8_t, 256>& table)
{
    const std::uint8_t* t = table.data();
    const auto* in = reinterpret_cast<const unsigned char*>(from.data());
    auto* out = reinterpret_cast<unsigned char*>(to.data());
    std::size_t i = 0;
    const std::size_t n = from.size();
#if defined(__x86_64__)
    if (n >= 32) {
        switch (substituteKernel()) {
        case SubstituteKernel::Vbmi:
            if (n >= 64)
                i = substituteWide(in, out, n, t);
            if (n - i < 32)
                break;
            // The rest, beyond what was substituted, as below.
            [[fallthrough]];
        case SubstituteKernel::Avx2:
            substituteAvx2(in + i, out + i, n - i, t);
            return;
        case SubstituteKernel::Table:
            break;
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = t[in[i]];
}

}  // namespace

void permute(std::span<const std::byte> from, std::span<std::byte> to)
{
    substitute(from, to, kR);
}

void unpermute(std::span<const std::byte> from, std::span<std::byte> to)
{
    substitute(from, to, kI);
}

void cyclic(std::span<std::byte> data, std::uint32_t key)
{
    auto w = static_cast<std::uint16_t>(key ^ (key >> 16));
    for (std::byte& out : data) {
        auto lo = static_cast<std::uint8_t>(w);
        auto hi = static_cast<std::uint8_t>(w >> 8);
        auto b = std::to_integer<std::uint8_t>(out);
        b = kR[static_cast<std::uint8_t>(b + lo)];
        b = kS[static_cast<std::uint8_t>(b + hi)];
        b = kI[static_cast<std::uint8_t>(b - hi)];
        out = static_cast<std::byte>(static_cast<std::uint8_t>(b - lo));
        ++w;
    }
}

}  // namespace block_encoding
