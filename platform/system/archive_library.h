/*
 * Declares a table of pointers to libarchive functions, built from a single list of names. The
 * list is a macro that applies another macro to each name: here it makes the members, and in
 * archive_library.cpp it makes the lookups that fill them, so the two cannot drift apart. Callers
 * take the table from archiveLibrary() and call through it, as in
 * archiveLibrary().archive_errno(a). The libarchive headers give only types and constants for
 * this; a call by the bare function name would compile as well, but would need the library at link
 * time.
 */
#pragma once
// libarchive, opened the first time an archive is read or written. Most runs
// convert a plain OST and never touch one, and loading libarchive with its
// compression, crypto and XML libraries (seven in all) cost every run's
// start-up.

#include <archive.h>
#include <archive_entry.h>

namespace sys {

// The functions of libarchive this program calls; each member bears its
// function's name.
#define TARVEL_ARCHIVE_FUNCTIONS(X)                                                                                    \
    X(archive_entry_copy_hardlink)                                                                                     \
    X(archive_entry_copy_pathname)                                                                                     \
    X(archive_entry_filetype)                                                                                          \
    X(archive_entry_free)                                                                                              \
    X(archive_entry_hardlink)                                                                                          \
    X(archive_entry_new)                                                                                               \
    X(archive_entry_pathname)                                                                                          \
    X(archive_entry_pathname_utf8)                                                                                     \
    X(archive_entry_set_filetype)                                                                                      \
    X(archive_entry_set_mtime)                                                                                         \
    X(archive_entry_set_pathname_utf8)                                                                                 \
    X(archive_entry_set_perm)                                                                                          \
    X(archive_entry_set_size)                                                                                          \
    X(archive_entry_size)                                                                                              \
    X(archive_entry_size_is_set)                                                                                       \
    X(archive_entry_symlink)                                                                                           \
    X(archive_errno)                                                                                                   \
    X(archive_error_string)                                                                                            \
    X(archive_filter_count)                                                                                            \
    X(archive_format)                                                                                                  \
    X(archive_format_name)                                                                                             \
    X(archive_read_data_block)                                                                                         \
    X(archive_read_free)                                                                                               \
    X(archive_read_new)                                                                                                \
    X(archive_read_next_header)                                                                                        \
    X(archive_read_open_filename)                                                                                      \
    X(archive_read_support_filter_all)                                                                                 \
    X(archive_read_support_format_all)                                                                                 \
    X(archive_read_support_format_raw)                                                                                 \
    X(archive_write_close)                                                                                             \
    X(archive_write_data)                                                                                              \
    X(archive_write_data_block)                                                                                        \
    X(archive_write_disk_new)                                                                                          \
    X(archive_write_disk_set_options)                                                                                  \
    X(archive_write_finish_entry)                                                                                      \
    X(archive_write_free)                                                                                              \
    X(archive_write_header)                                                                                            \
    X(archive_write_new)                                                                                               \
    X(archive_write_open2)                                                                                             \
    X(archive_write_set_bytes_in_last_block)                                                                           \
    X(archive_write_set_format_zip)                                                                                    \
    X(archive_write_set_options)

// A table made on its own holds nothing but null pointers, and calling through one of those is
// undefined. The filled table comes from archiveLibrary(), which throws when a lookup has failed,
// so a reference it returns has every member set. To use another libarchive function, add its name
// to the list above: the member and its lookup both follow from that one line.
struct ArchiveLibrary {
// The type is taken from the header's own declaration, so a call through the member is checked
// against the same parameters as a direct call. The operand of decltype is not evaluated, so
// naming the function here does not make the program link to libarchive. The leading :: picks the
// global function, since the member being declared has the same name.
#define TARVEL_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
    // For the list entry archive_errno this gives a member of type int (*)(archive*), named
    // archive_errno and set to null. The names have to be spelled exactly as libarchive exports
    // them, because the same text, turned into a string, is what dlsym looks up. The helper macro
    // is needed for this one expansion only, while the list itself stays defined for the file that
    // fills the table.
    TARVEL_ARCHIVE_FUNCTIONS(TARVEL_ARCHIVE_MEMBER)
#undef TARVEL_ARCHIVE_MEMBER
};

// The library, opened once per process on any thread. Throws ArchiveError
// (archive_files.h) saying why when it cannot be opened.
const ArchiveLibrary& archiveLibrary();

}  // namespace sys
