#pragma once
// Writes small archives for tests through libarchive, including entries that
// no sound archiver would make (".." names, absolute names, links out of the
// folder, devices), and lists what an archive holds, read apart from the
// program's own reader. Tests only; the test program must link libarchive
// (every library that reads archives does).

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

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
        EXPECT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << archive_error_string(a);
        if (e.kind == ArchiveFixtureEntry::File && !e.data.empty())
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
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
