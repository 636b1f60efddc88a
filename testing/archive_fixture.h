#pragma once
// Writes small archives for tests through libarchive, including entries that
// no sound archiver would make (".." names, absolute names, links out of the
// folder, devices), and lists what an archive holds, read apart from the
// program's own reader. Tests only; the test program must link libarchive
// (every library that reads archives does).

#include <archive.h>
#include <archive_entry.h>

#include "testing/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace testing_support {

struct ArchiveFixtureEntry {
    enum Kind { File, Folder, Symlink, Hardlink, Fifo };
    std::string name;
    std::string data;  // a file's bytes, or a link's target
    Kind kind = File;
    int mode = -1;  // the permission bits; -1: 0644 for a file, 0755 for a folder
};

enum class ArchiveFixtureFormat { Zip, Tar, TarGz, GzipOnly };

// GzipOnly writes the data of the single entry as a bare gzip stream.
inline void writeArchiveFixture(const std::filesystem::path& file, ArchiveFixtureFormat format,
                                const std::vector<ArchiveFixtureEntry>& entries)
{
    archive* a = archive_write_new();
    switch (format) {
    case ArchiveFixtureFormat::Zip:
        archive_write_set_format_zip(a);
        break;
    case ArchiveFixtureFormat::Tar:
        archive_write_set_format_pax_restricted(a);
        break;
    case ArchiveFixtureFormat::TarGz:
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
        break;
    case ArchiveFixtureFormat::GzipOnly:
        archive_write_set_format_raw(a);
        archive_write_add_filter_gzip(a);
        break;
    }
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK) << archive_error_string(a);
    for (const ArchiveFixtureEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, 0644);
        switch (e.kind) {
        case ArchiveFixtureEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, la_int64_t(e.data.size()));
            break;
        case ArchiveFixtureEntry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveFixtureEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.c_str());
            break;
        case ArchiveFixtureEntry::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.data.c_str());
            break;
        case ArchiveFixtureEntry::Fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        if (e.mode >= 0)
            archive_entry_set_perm(entry, mode_t(e.mode));
        EXPECT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << archive_error_string(a);
        if (e.kind == ArchiveFixtureEntry::File && !e.data.empty())
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Archives whose headers lie, which no archiver writes.
namespace lying_archive_detail {

inline void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::uint32_t crc32(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace lying_archive_detail

// A zip of one stored entry whose headers declare `declared` bytes for its
// data, whatever the data's real size.
inline void writeZipDeclaringSize(const std::filesystem::path& file, const std::string& name, const std::string& data,
                                  std::uint32_t declared)
{
    using lying_archive_detail::putLe;
    const std::uint32_t crc = lying_archive_detail::crc32(data);
    const auto sizes = [&](std::string& out) {
        putLe(out, crc, 4);
        putLe(out, data.size(), 4);  // compressed: stored, the real size
        putLe(out, declared, 4);     // uncompressed: the declared one
    };
    std::string zip;
    putLe(zip, 0x04034B50, 4);
    putLe(zip, 20, 2);    // version needed
    putLe(zip, 0, 2);     // flags
    putLe(zip, 0, 2);     // stored
    putLe(zip, 0, 2);     // time
    putLe(zip, 0x21, 2);  // date: 1980-01-01
    sizes(zip);
    putLe(zip, name.size(), 2);
    putLe(zip, 0, 2);
    zip += name + data;
    const std::size_t directory = zip.size();
    putLe(zip, 0x02014B50, 4);
    putLe(zip, 20, 2);  // made by
    putLe(zip, 20, 2);  // needed
    putLe(zip, 0, 2);
    putLe(zip, 0, 2);
    putLe(zip, 0, 2);
    putLe(zip, 0x21, 2);
    sizes(zip);
    putLe(zip, name.size(), 2);
    putLe(zip, 0, 2);  // extra
    putLe(zip, 0, 2);  // comment
    putLe(zip, 0, 2);  // disk
    putLe(zip, 0, 2);  // internal attributes
    putLe(zip, 0, 4);  // external attributes
    putLe(zip, 0, 4);  // local header offset
    zip += name;
    const std::size_t directorySize = zip.size() - directory;
    putLe(zip, 0x06054B50, 4);
    putLe(zip, 0, 2);
    putLe(zip, 0, 2);
    putLe(zip, 1, 2);
    putLe(zip, 1, 2);
    putLe(zip, directorySize, 4);
    putLe(zip, directory, 4);
    putLe(zip, 0, 2);
    writeFileBytes(file, zip);
}

namespace lying_archive_detail {

// A number field of a tar header: octal when it fits, else base-256.
inline void putTarNumber(std::string& header, std::size_t at, std::size_t width, std::uint64_t value)
{
    if (value < (std::uint64_t(1) << (3 * (width - 1)))) {
        char text[24];
        std::snprintf(text, sizeof text, "%0*llo", int(width - 1), static_cast<unsigned long long>(value));
        header.replace(at, width - 1, text, width - 1);
        header[at + width - 1] = '\0';
        return;
    }
    header[at] = static_cast<char>(0x80);
    for (std::size_t i = 0; i < width - 1 && i < 8; ++i)
        header[at + width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The header of one entry of that type, its data size and magic set, its
// checksum computed once `fill` has set the rest.
template <typename Fill>
std::string tarHeader(const std::string& name, char type, std::uint64_t size, const char* magic, Fill fill)
{
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    header.replace(100, 8, "0000644", 8);
    header.replace(108, 8, "0000000", 8);
    header.replace(116, 8, "0000000", 8);
    putTarNumber(header, 124, 12, size);
    header.replace(136, 12, "00000000000", 12);
    header[156] = type;
    header.replace(257, 8, magic, 8);
    fill(header);
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const unsigned char byte : header)
        sum += byte;
    char text[8];
    std::snprintf(text, sizeof text, "%06o", sum);
    header.replace(148, 7, text, 7);
    return header;
}

inline std::string padded(std::string data)
{
    data.resize((data.size() + 511) / 512 * 512, '\0');
    return data;
}

}  // namespace lying_archive_detail

// A tar of one entry whose header declares `declared` bytes (in the
// base-256 form past 8 GiB) followed by only `data`.
inline void writeTarDeclaringSize(const std::filesystem::path& file, const std::string& name, const std::string& data,
                                  std::uint64_t declared)
{
    using namespace lying_archive_detail;
    const std::string header = tarHeader(name, '0', declared, "ustar\00000", [](std::string&) {});
    writeFileBytes(file, header + padded(data) + std::string(1024, '\0'));
}

// One stored part of a sparse file: its bytes and where they lie.
struct SparseRegion {
    std::uint64_t offset;
    std::string data;
};

// A GNU tar (as "tar -S" writes it) of one sparse entry of `size` bytes
// whose data is the regions (up to four, in order), the rest holes.
inline void writeGnuSparseTar(const std::filesystem::path& file, const std::string& name,
                              const std::vector<SparseRegion>& regions, std::uint64_t size)
{
    using namespace lying_archive_detail;
    std::string stored;
    for (const SparseRegion& r : regions)
        stored += r.data;
    const std::string header = tarHeader(name, 'S', stored.size(), "ustar  \0", [&](std::string& h) {
        for (std::size_t i = 0; i < regions.size() && i < 4; ++i) {
            putTarNumber(h, 386 + 24 * i, 12, regions[i].offset);
            putTarNumber(h, 386 + 24 * i + 12, 12, regions[i].data.size());
        }
        putTarNumber(h, 483, 12, size);
    });
    writeFileBytes(file, header + padded(stored) + std::string(1024, '\0'));
}

// The entry names in archive order; fails the test when the archive cannot
// be read.
inline std::vector<std::string> archiveEntryNames(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    archive* a = archive_read_new();
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
    if (archive_read_open_filename(a, file.c_str(), 16384) != ARCHIVE_OK) {
        ADD_FAILURE() << file << ": " << archive_error_string(a);
    } else {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK)
            names.emplace_back(archive_entry_pathname(entry));
    }
    archive_read_free(a);
    return names;
}

}  // namespace testing_support
