/*
 * Copies a string entry's raw bytes straight into a QString and returns it only if a scan finds
 * nothing that libpff would convert differently. plainUnicodeValue makes the library calls and
 * gives nullopt at the first doubt, leaving the value to libpff. plainUnicodeUnits judges the
 * units alone, eight at a time where SSE2 exists. Successes are counted in one process-wide
 * atomic.
 */
#include "engine/ost/plain_unicode_value.h"

#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/pff_handles.h"
#include "platform/mapi_tags/property_type_traits.h"

#include <atomic>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

std::atomic<std::size_t> g_answered{0};

bool isSurrogate(char16_t unit)
{
    // One mask covers high and low surrogates, D800 to DFFF: DC01 masked gives D800, while E000
    // stays E000.
    return (unit & 0xF800) == 0xD800;
}

// Whether any of the units is NUL or a surrogate.
bool anyNulOrSurrogate(const char16_t* units, std::size_t count)
{
    std::size_t i = 0;
    bool found = false;
#if defined(__SSE2__)
    // Eight units a step (SSE2 is part of every x86-64).
    const __m128i zero = _mm_setzero_si128();
    const __m128i surrogateMask = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    __m128i hits = zero;
    // Hits accumulate with no early exit. Of 19 units this loop takes 16 and the scalar loop below
    // the last 3.
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        hits = _mm_or_si128(hits, _mm_cmpeq_epi16(v, zero));
        hits = _mm_or_si128(hits, _mm_cmpeq_epi16(_mm_and_si128(v, surrogateMask), surrogate));
    }
    found = _mm_movemask_epi8(hits) != 0;
#endif
    for (; i < count; ++i)
        found |= units[i] == 0 || isSurrogate(units[i]);
    return found;
}

}  // namespace

bool plainUnicodeUnits(const char16_t* units, std::size_t count)
{
    if (count == 0 || units[0] == 0xFEFF || units[0] == 0xFFFE)
        return false;
    const std::size_t last = count - 1;
    // A lone NUL is an empty value, left to libpff with the other edge cases.
    if (isSurrogate(units[last]) || (last == 0 && units[0] == 0))
        return false;
    // The last unit is left out of the scan because a NUL may stand there: 'A', NUL passes, but
    // 'A', NUL, 'B' does not.
    return !anyNulOrSurrogate(units, last);
}

std::optional<QString> plainUnicodeValue(const ItemRecord& record)
{
    // The rules (plain_unicode_value.h) are those of the checked release's libuna.
    static const bool checked = checkedLibpffRelease();
    if (!checked || record.type != mapi::typeCode(mapi::PropertyType::String) || !record.entry)
        return std::nullopt;
    ErrorSlot error;
    size_t size = 0;
    if (libpff_record_entry_get_data_size(record.entry.get(), &size, error.out()) != 1 || size < 2 || size % 2 != 0 ||
        size / 2 > std::size_t(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    if (libpff_record_entry_get_data(record.entry.get(), reinterpret_cast<uint8_t*>(text.data()), size, error.out()) !=
        1)
        return std::nullopt;
    if (!plainUnicodeUnits(reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size())))
        return std::nullopt;
    // The checks above ensure at least one unit, so back() is valid, and that no earlier NUL
    // remains.
    if (text.back() == QChar(0))
        text.chop(1);
    g_answered.fetch_add(1, std::memory_order_relaxed);
    return text;
}

std::size_t plainUnicodeValuesAnswered()
{
    return g_answered.load(std::memory_order_relaxed);
}

}  // namespace engine
