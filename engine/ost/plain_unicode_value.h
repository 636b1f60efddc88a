#pragma once
// A Unicode string entry's value read straight from its bytes, for the values
// libpff's own conversion (through libuna, a character at a time) would give
// exactly as the bytes say. libpff 20180714's libuna strips a leading byte
// order mark (and reads the rest big-endian after FE FF), keeps what follows
// a NUL in a UTF-16 read but stops there in a UTF-8 one, turns a lone
// surrogate into U+FFFD (swallowing the unit after a high one), fails on a
// high surrogate at the end or an odd size, and decodes even a valid
// surrogate pair wrongly (D800 DC00 comes out as U+FC01). So only a value
// with none of these is answered here: an even number of bytes, no byte
// order mark first, no NUL but one at the very end, and no surrogate at all.
// libpff then gives the text and one added NUL, counted in its sizes, in
// UTF-16 and in UTF-8 alike; anything else is left to libpff's functions.

#include "engine/ost/item_records.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace engine {

// The text of the record's value, without the terminating NUL libpff adds;
// nullopt when the record is not a Unicode string (value type 0x001F), its
// bytes cannot be read or are not plain as above (an empty value among them),
// or the library is not the release whose conversion was checked.
std::optional<QString> plainUnicodeValue(const ItemRecord& record);

// Whether UTF-16 code units (host order, as read from a little-endian file on
// this little-endian machine) are plain as above.
bool plainUnicodeUnits(const char16_t* units, std::size_t count);

// Values answered by plainUnicodeValue so far, by the whole process (for
// tests: whether the reads take this path).
std::size_t plainUnicodeValuesAnswered();

}  // namespace engine
