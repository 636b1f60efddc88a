#pragma once
// Large binary values of the OST read as they are asked for. libpff reads a
// value kept in a sub node whole into memory when it reads the item's
// properties; for a binary value above kStreamedValueThreshold the engine's
// definitions of libpff's record entry functions keep, instead, a copy of the
// value's block list and read the blocks through libpff's own block reading
// when libpff_record_entry_read_buffer (libpff_attachment_data_read_buffer)
// asks, so that an attachment's data costs a few blocks of memory whatever
// its size. Every other function that needs the bytes reads the value whole
// first and then answers as the library does (whole_value_access.cpp).
// Only the checked libpff release is served; any other goes to the library.
// What the two files share; the rest is in libpff_overrides.h.

#include "engine/ost/libpff_overrides/libpff_overrides.h"

namespace engine {

// Makes a value held block by block an ordinary libpff value (all bytes in
// memory), so that the library's own function can answer. False, with the
// read's error, when the blocks cannot be read; true for every other entry.
bool wholeValueReady(libpff_record_entry_t* entry, libpff_error_t** error);

}  // namespace engine
