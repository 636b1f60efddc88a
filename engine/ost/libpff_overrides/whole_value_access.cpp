// The engine's definitions of every libpff record entry function that needs a
// value's bytes in memory, other than the reads of streamed_value_data.cpp: a
// value held block by block is read whole first (wholeValueReady), then the
// library's own function answers, so each gives the library's result. The
// engine asks these of an attachment's data only when a caller wants all of
// it at once. Nothing calls them by name: the engine's link options keep them.

#include "engine/ost/libpff_overrides/libpff_interposition.h"
#include "engine/ost/libpff_overrides/streamed_value_data.h"

// libpff 20180714's functions of this kind that its public header leaves out.
extern "C" {
// The prototypes in this block and the definitions further down share C linkage, so a definition
// whose parameter types differ from its prototype does not compile: change the two together.
// Parameter names may differ, as here, where the definition calls the string and its size buffer
// and size.
int libpff_record_entry_compare_value_with_utf16_string_with_codepage(libpff_record_entry_t* record_entry,
                                                                      int ascii_codepage, const uint16_t* utf16_string,
                                                                      size_t utf16_string_size, libpff_error_t** error);
// Defined with const uint8_t as the type, so the caller's string stays read-only. The int carries
// the comparison's result, but -1 also comes back when the library's function is not found or the
// value cannot be made whole; no comparison took place then.
int libpff_record_entry_compare_value_with_utf8_string_with_codepage(libpff_record_entry_t* record_entry,
                                                                     int ascii_codepage, const uint8_t* utf8_string,
                                                                     size_t utf8_string_size, libpff_error_t** error);
// Has a single result, so the OUT form defines it with uint32_t as the type. When the wrapper
// itself gives -1, object_identifier has not been written, so look at the return value before the
// number.
int libpff_record_entry_copy_object_identifier(libpff_record_entry_t* record_entry, uint32_t* object_identifier,
                                               libpff_error_t** error);
// Fits none of the short forms: it takes a codepage, but a pointer to the size in place of a
// buffer and its size, so its parameter lists are written out in full below. The length of
// converted text depends on the bytes, so even asking for the size reads the whole value first.
int libpff_record_entry_get_data_as_utf16_string_size_with_codepage(libpff_record_entry_t* record_entry,
                                                                    int ascii_codepage, size_t* utf16_string_size,
                                                                    libpff_error_t** error);
// The codepage is handed on unchanged. A caller that sizes its buffer with the size function above
// must pass the same codepage to both, as the converted length can depend on it.
int libpff_record_entry_get_data_as_utf16_string_with_codepage(libpff_record_entry_t* record_entry, int ascii_codepage,
                                                               uint16_t* utf16_string, size_t utf16_string_size,
                                                               libpff_error_t** error);
// Each definition holds a static library pointer of its own, looked up by name on the first call.
// The utf8 and utf16 functions are therefore found separately, and a look-up that gave null is not
// tried again: that function then keeps returning -1.
int libpff_record_entry_get_data_as_utf8_string_size_with_codepage(libpff_record_entry_t* record_entry,
                                                                   int ascii_codepage, size_t* utf8_string_size,
                                                                   libpff_error_t** error);
// The wrapper looks at neither the buffer nor its size; both reach the library's function as the
// caller gave them, so refusing a null or too short buffer is left to the library.
int libpff_record_entry_get_data_as_utf8_string_with_codepage(libpff_record_entry_t* record_entry, int ascii_codepage,
                                                              uint8_t* utf8_string, size_t utf8_string_size,
                                                              libpff_error_t** error);
// Gives out a pointer and a size instead of filling a caller's buffer, so the bytes must lie in
// memory in one piece before the library answers. With two results it fits no short form and is
// written out below.
int libpff_record_entry_get_value_data(libpff_record_entry_t* record_entry, uint8_t** value_data,
                                       size_t* value_data_size, libpff_error_t** error);
// A setter, yet it takes the same path through the BUFFER form, with const uint8_t as the type:
// the value already there is made whole first, and if that fails the call gives -1 without passing
// the new data to the library.
int libpff_record_entry_set_value_data(libpff_record_entry_t* record_entry, const uint8_t* value_data,
                                       size_t value_data_size, libpff_error_t** error);
// Also a setter, with two pointers of the same type between the entry and the error. Swapping them
// in the definition's argument list would still compile, so keep their order there.
int libpff_record_entry_set_value_data_from_stream(libpff_record_entry_t* record_entry, intptr_t* file_io_handle,
                                                   intptr_t* value_data_stream, libpff_error_t** error);
}

// Defines `name` with the parameters `params` (the entry first, the error
// last) to make the entry's value whole, then call the library's `name`.
// The arguments are a parameter list and types of parameters, which no
// parentheses may enclose.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TARVEL_WHOLE_VALUE(name, params, arguments)                                                                    \
    extern "C" int name params                                                                                         \
    {                                                                                                                  \
        static const auto library = engine::libraryDefinition<int(*) params>(#name);                                   \
        if (!library)                                                                                                  \
            return -1;                                                                                                 \
        return engine::wholeValueReady(record_entry, error) ? library arguments : -1;                                  \
    }

// For functions with one result. The type is what the result pointer points at: uint8_t gives
// uint8_t* value, and libpff_multi_value_t* gives libpff_multi_value_t** value. The parentheses
// around the parameter list keep its commas from splitting it into more macro arguments, and the
// names record_entry and error must stay, as the body of TARVEL_WHOLE_VALUE uses them.
#define TARVEL_WHOLE_VALUE_OUT(name, type)                                                                             \
    TARVEL_WHOLE_VALUE(name, (libpff_record_entry_t * record_entry, type * value, libpff_error_t * *error),            \
                       (record_entry, value, error))

// For functions that take a buffer and its size by value. The type may carry const for data going
// in, as for libpff_record_entry_set_value_data. A function whose size is a pointer must not use
// this form, since its signature would no longer be the library's.
#define TARVEL_WHOLE_VALUE_BUFFER(name, type)                                                                          \
    TARVEL_WHOLE_VALUE(name,                                                                                           \
                       (libpff_record_entry_t * record_entry, type * buffer, size_t size, libpff_error_t * *error),    \
                       (record_entry, buffer, size, error))

// The BUFFER form with a codepage before the buffer. The order in the second list must follow the
// library's parameters: it becomes the actual call, as in library(record_entry, ascii_codepage,
// buffer, size, error).
#define TARVEL_WHOLE_VALUE_CODEPAGE(name, type)                                                                        \
    TARVEL_WHOLE_VALUE(                                                                                                \
        name,                                                                                                          \
        (libpff_record_entry_t * record_entry, int ascii_codepage, type* buffer, size_t size, libpff_error_t** error), \
        (record_entry, ascii_codepage, buffer, size, error))
// NOLINTEND(bugprone-macro-parentheses)

TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_get_data, uint8_t)
TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_copy_value_data, uint8_t)
TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_get_data_as_guid, uint8_t)
TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_get_data_as_utf8_string, uint8_t)
TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_get_data_as_utf16_string, uint16_t)
TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_get_value_utf8_string, uint8_t)
TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_get_value_utf16_string, uint16_t)
TARVEL_WHOLE_VALUE_BUFFER(libpff_record_entry_set_value_data, const uint8_t)

TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_boolean, uint8_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_16bit_integer, uint16_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_32bit_integer, uint32_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_64bit_integer, uint64_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_filetime, uint64_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_floatingtime, uint64_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_floating_point, double)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_size, size64_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_utf8_string_size, size_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_data_as_utf16_string_size, size_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_multi_value, libpff_multi_value_t*)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_copy_object_identifier, uint32_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_boolean, uint8_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_16bit, uint16_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_32bit, uint32_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_64bit, uint64_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_filetime, uint64_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_floating_point, double)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_size, size_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_utf8_string_size, size_t)
TARVEL_WHOLE_VALUE_OUT(libpff_record_entry_get_value_utf16_string_size, size_t)

TARVEL_WHOLE_VALUE_CODEPAGE(libpff_record_entry_compare_value_with_utf8_string_with_codepage, const uint8_t)
TARVEL_WHOLE_VALUE_CODEPAGE(libpff_record_entry_compare_value_with_utf16_string_with_codepage, const uint16_t)
TARVEL_WHOLE_VALUE_CODEPAGE(libpff_record_entry_get_data_as_utf8_string_with_codepage, uint8_t)
TARVEL_WHOLE_VALUE_CODEPAGE(libpff_record_entry_get_data_as_utf16_string_with_codepage, uint16_t)

TARVEL_WHOLE_VALUE(libpff_record_entry_get_data_as_utf8_string_size_with_codepage,
                   (libpff_record_entry_t * record_entry, int ascii_codepage, size_t* size, libpff_error_t** error),
                   (record_entry, ascii_codepage, size, error))
TARVEL_WHOLE_VALUE(libpff_record_entry_get_data_as_utf16_string_size_with_codepage,
                   (libpff_record_entry_t * record_entry, int ascii_codepage, size_t* size, libpff_error_t** error),
                   (record_entry, ascii_codepage, size, error))
TARVEL_WHOLE_VALUE(libpff_record_entry_get_value_data,
                   (libpff_record_entry_t * record_entry, uint8_t** data, size_t* size, libpff_error_t** error),
                   (record_entry, data, size, error))
TARVEL_WHOLE_VALUE(libpff_record_entry_set_value_data_from_stream,
                   (libpff_record_entry_t * record_entry, intptr_t* file_io_handle, intptr_t* stream,
                    libpff_error_t** error),
                   (record_entry, file_io_handle, stream, error))
