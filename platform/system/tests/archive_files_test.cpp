/*
 * Exercises unpacking and zip writing through real files: a test builds an archive in its own
 * temporary folder, hands it to extractArchive or writeZip, then compares the folder tree, the
 * file contents, the returned lists and the error text with what it expects. The parameterized
 * tests unpack into sandbox/target, two levels below the temporary folder, so that an entry
 * climbing one or two levels still lands where the test can look for it. Errors arrive as
 * ArchiveError, or as its subclass ArchiveWriteError when writing is what failed. The target
 * folder has to exist before extractArchive is called, so the tests create it first.
 */
#include "platform/system/archive_files.h"

#include "testing/archive_fixture.h"
#include "testing/file_helpers.h"
#include "testing/file_size_limit.h"
#include "testing/live_heap_bytes.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testing_support::ArchiveFixtureEntry;
using testing_support::ArchiveFixtureFormat;
using testing_support::qpath;
using testing_support::readFileBytes;
using testing_support::writeArchiveFixture;
using testing_support::writeFileBytes;

namespace {

using testing_support::liveHeapBytes;

// Every entry below root, as relative names, sorted.
std::vector<std::string> tree(const fs::path& root)
{
    // The names come from lexically_relative, which works on the path text alone, and the iterator
    // lists a symlink without descending into it, so a link shows up as one name.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.push_back(e.path().lexically_relative(root).string());
    // Directory iteration has no defined order; sorting makes the result comparable with a fixed
    // list and puts a folder ahead of its contents ("sub" before "sub/b.ost").
    std::sort(names.begin(), names.end());
    return names;
}

// One archive whose unpacking has to fail. refusedEntry is the entry name exactly as the archive
// spells it, since the test looks for it between quotes in the error message.
struct HostileCase {
    const char* label;
    ArchiveFixtureFormat format;
    std::vector<ArchiveFixtureEntry> entries;
    const char* refusedEntry;
};

class ExtractRefuses : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ExtractRefuses, EntryLeavingTheFolder)
{
    const HostileCase& c = GetParam();
    testing_support::TempDir dir;
    const fs::path archive = dir / "hostile.arc";
    writeArchiveFixture(archive, c.format, c.entries);
    fs::create_directories(dir / "sandbox" / "target");
    try {
        sys::extractArchive(qpath(archive), qpath(dir / "sandbox" / "target"));
        // FAIL() returns from the test at once, so the checks of the sandbox below run only after
        // an ArchiveError was caught.
        FAIL() << "extracted without error";
    } catch (const sys::ArchiveError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(archive.string()), std::string::npos) << text;
        // The quotes are part of the search, so the whole name has to match. In ZipDotDot the
        // harmless ok.ost comes first, and the message still has to name the second entry.
        EXPECT_NE(text.find(std::string("\"") + c.refusedEntry + "\""), std::string::npos) << text;
    }
    // Nothing beside the target folder, and no link or device inside it.
    EXPECT_EQ(tree(dir / "sandbox").front(), "target");
    // A fifo is neither a regular file nor a directory, so one created by the Fifo case would fail
    // here even though its name lies inside the target.
    for (const auto& e : fs::recursive_directory_iterator(dir / "sandbox"))
        EXPECT_TRUE(e.is_regular_file() || (e.is_directory() && !e.is_symlink())) << e.path();
    // Both levels are checked because the names climb differently: from sandbox/target,
    // "../evil.ost" and "a/../../evil.ost" lead to sandbox/evil.ost, while "../../evil.ost" leads
    // to evil.ost in the temporary folder itself.
    EXPECT_FALSE(fs::exists(dir / "sandbox" / "evil.ost"));
    EXPECT_FALSE(fs::exists(dir / "evil.ost"));
}

using E = ArchiveFixtureEntry;
// The lambda turns each label into the test's name, so labels must be unique and hold only
// letters, digits and underscores. The labels of the loop-driven tables further down go to
// SCOPED_TRACE or stay in messages, and may contain blanks.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ExtractRefuses,
    ::testing::Values(
        HostileCase{"ZipDotDot", ArchiveFixtureFormat::Zip, {{"ok.ost", "x"}, {"../evil.ost", "boom"}}, "../evil.ost"},
        HostileCase{"ZipDotDotInside", ArchiveFixtureFormat::Zip, {{"a/../../evil.ost", "boom"}}, "a/../../evil.ost"},
        HostileCase{"TarGzDotDot", ArchiveFixtureFormat::TarGz, {{"../../evil.ost", "boom"}}, "../../evil.ost"},
        HostileCase{"TarAbsolute", ArchiveFixtureFormat::Tar, {{"/tmp/evil.ost", "boom"}}, "/tmp/evil.ost"},
        HostileCase{"ZipAbsolute", ArchiveFixtureFormat::Zip, {{"/tmp/evil.ost", "boom"}}, "/tmp/evil.ost"},
        HostileCase{"Fifo", ArchiveFixtureFormat::Tar, {{"pipe", "", E::Fifo}}, "pipe"}),
    [](const auto& info) { return std::string(info.param.label); });

// One archive with a link that is left out without an error. links lists the names of the link
// entries, not their targets, in the form that ExtractedArchive::links reports them.
struct OutwardLinkCase {
    const char* label;
    ArchiveFixtureFormat format;
    std::vector<ArchiveFixtureEntry> entries;
    QStringList links;
};

class ExtractPassesOver : public ::testing::TestWithParam<OutwardLinkCase> {};

// A link that leads out of the folder is passed over like any other: none
// is made, so nothing outside is reached through one, and the rest of the
// archive (its store) is still unpacked.
TEST_P(ExtractPassesOver, ALinkLeadingOutside)
{
    const OutwardLinkCase& c = GetParam();
    testing_support::TempDir dir;
    const fs::path archive = dir / "links.arc";
    std::vector<ArchiveFixtureEntry> entries = c.entries;
    // The store goes in last, after the link, so finding it in the target proves that unpacking
    // went on past the link instead of stopping there.
    entries.push_back({"mail.ost", "!BDN"});
    writeArchiveFixture(archive, c.format, entries);
    fs::create_directories(dir / "sandbox" / "target");
    const sys::ExtractedArchive result = sys::extractArchive(qpath(archive), qpath(dir / "sandbox" / "target"));
    EXPECT_EQ(result.links, c.links);
    EXPECT_EQ(readFileBytes(dir / "sandbox" / "target" / "mail.ost"), "!BDN");
    EXPECT_EQ(tree(dir / "sandbox").front(), "target");
    for (const auto& e : fs::recursive_directory_iterator(dir / "sandbox"))
        EXPECT_TRUE(e.is_regular_file() || (e.is_directory() && !e.is_symlink())) << e.path();
    // In SymlinkThenWriteThrough, "out" points to "..", so writing out/evil.ost through a real
    // link would put the file in sandbox. With the link passed over, nothing may appear at this
    // level.
    EXPECT_FALSE(fs::exists(dir / "sandbox" / "evil.ost"));
    EXPECT_FALSE(fs::exists(dir / "evil.ost"));
}

INSTANTIATE_TEST_SUITE_P(
    Outward, ExtractPassesOver,
    ::testing::Values(
        OutwardLinkCase{
            "SymlinkAbsolute", ArchiveFixtureFormat::TarGz, {{"passwd", "/etc/passwd", E::Symlink}}, {"passwd"}},
        OutwardLinkCase{
            "SymlinkClimbing", ArchiveFixtureFormat::Tar, {{"sub/up", "../../evil.ost", E::Symlink}}, {"sub/up"}},
        OutwardLinkCase{"SymlinkThenWriteThrough",
                        ArchiveFixtureFormat::Tar,
                        {{"out", "..", E::Symlink}, {"out/evil.ost", "boom"}},
                        {"out"}},
        OutwardLinkCase{"ZipSymlink", ArchiveFixtureFormat::Zip, {{"l", "/etc", E::Symlink}}, {"l"}},
        OutwardLinkCase{"HardlinkOutside", ArchiveFixtureFormat::Tar, {{"h", "../evil.ost", E::Hardlink}}, {"h"}},
        OutwardLinkCase{"HardlinkAbsolute", ArchiveFixtureFormat::Tar, {{"h", "/etc/passwd", E::Hardlink}}, {"h"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Links are passed over, also those whose target stays inside: a link's
// text says nothing of where it leads once the links before it are made
// (a -> ".", b -> "a/.." climbs out), and a store has no use for them.
TEST(ExtractArchive, WritesFilesAndFoldersAndPassesOverLinks)
{
    testing_support::TempDir dir;
    const fs::path archive = dir / "good.tar.gz";
    // The order of entries matters: "here" leads to the folder itself, "up" then leads to its
    // parent by way of "here", and "up/c.ost" comes after both. Had the links been made, c.ost
    // would land beside "out" instead of in it.
    writeArchiveFixture(archive, ArchiveFixtureFormat::TarGz,
                        {{"a.ost", "alpha"},
                         {"sub", "", E::Folder},
                         {"sub/b.ost", "beta"},
                         {"sub/link.ost", "../a.ost", E::Symlink},
                         {"same.ost", "sub/b.ost", E::Hardlink},
                         {"here", ".", E::Symlink},
                         {"up", "here/..", E::Symlink},
                         {"up/c.ost", "gamma"}});
    fs::create_directories(dir / "out");
    const sys::ExtractedArchive result = sys::extractArchive(qpath(archive), qpath(dir / "out"));
    // "up" appears here as an ordinary folder: the link of that name was not made, so the folder
    // was created for up/c.ost. The hard link same.ost is missing just as the symlinks are.
    EXPECT_EQ(tree(dir / "out"), (std::vector<std::string>{"a.ost", "sub", "sub/b.ost", "up", "up/c.ost"}));
    for (const auto& e : fs::recursive_directory_iterator(dir / "out"))
        EXPECT_FALSE(e.is_symlink()) << e.path();
    EXPECT_EQ(readFileBytes(dir / "out" / "a.ost"), "alpha");
    EXPECT_EQ(readFileBytes(dir / "out" / "up" / "c.ost"), "gamma");
    EXPECT_FALSE(fs::exists(dir / "c.ost"));
    // The returned files are absolute paths with links resolved, so the expected root is made
    // canonical too; otherwise a temporary folder reached through a link would make equal files
    // compare as different.
    const QString root = QFileInfo(qpath(dir / "out")).canonicalFilePath();
    // Files come in archive order and without the folder entry "sub", while links keep the names
    // they have in the archive, not paths on disk.
    EXPECT_EQ(result.files, (QStringList{root + QStringLiteral("/a.ost"), root + QStringLiteral("/sub/b.ost"),
                                         root + QStringLiteral("/up/c.ost")}));
    EXPECT_EQ(result.links, (QStringList{QStringLiteral("sub/link.ost"), QStringLiteral("same.ost"),
                                         QStringLiteral("here"), QStringLiteral("up")}));
}

// What the unpack writes is the user's to read and remove whatever the
// archive's permissions were (a folder archived read-only, a file with none),
// and each file is named once however the archive spells it.
TEST(ExtractArchive, WhatIsWrittenIsTheUsersToReadAndRemove)
{
    testing_support::TempDir dir;
    const fs::path archive = dir / "modes.tar";
    // Folders precede their files, so applying 0555 or 0 to a folder at once would stop an
    // ordinary user from creating the file in it. The last two entries spell one file in two ways.
    writeArchiveFixture(archive, ArchiveFixtureFormat::Tar,
                        {{"ro", "", E::Folder, 0555},
                         {"ro/a.ost", "alpha", E::File, 0444},
                         {"closed", "", E::Folder, 0},
                         {"closed/b.ost", "beta", E::File, 0},
                         {"c.ost", "gamma", E::File, 0},
                         {"./c.ost", "gamma", E::File, 0}});
    fs::create_directories(dir / "out");
    const sys::ExtractedArchive result = sys::extractArchive(qpath(archive), qpath(dir / "out"));
    for (const auto& e : fs::recursive_directory_iterator(dir / "out")) {
        // symlink_status reports the entry itself, and printing in base 8 makes a mismatch
        // readable: a folder has to give 700 and a file 600, whatever mode the archive gave them.
        const std::string octal = QString::number(unsigned(e.symlink_status().permissions()), 8).toStdString();
        EXPECT_EQ(octal, e.is_directory() ? "700" : "600") << e.path();
    }
    const QString root = QFileInfo(qpath(dir / "out")).canonicalFilePath();
    // Three paths for four file entries: "c.ost" and "./c.ost" lead to the same file, which is
    // listed once. The order is that of the archive, not alphabetical.
    EXPECT_EQ(result.files, (QStringList{root + QStringLiteral("/ro/a.ost"), root + QStringLiteral("/closed/b.ost"),
                                         root + QStringLiteral("/c.ost")}));
    EXPECT_EQ(readFileBytes(dir / "out" / "closed" / "b.ost"), "beta");
}

TEST(ExtractArchive, BareGzipGivesOneFileNamedAfterTheArchive)
{
    testing_support::TempDir dir;
    const fs::path archive = dir / "mailbox.ost.gz";
    writeArchiveFixture(archive, ArchiveFixtureFormat::GzipOnly, {{"data", std::string(5000, 'm')}});
    fs::create_directories(dir / "out");
    sys::extractArchive(qpath(archive), qpath(dir / "out"));
    // The result is named by dropping ".gz" from mailbox.ost.gz; the fixture's entry name "data"
    // plays no part in it.
    EXPECT_EQ(tree(dir / "out"), std::vector<std::string>{"mailbox.ost"});
    EXPECT_EQ(readFileBytes(dir / "out" / "mailbox.ost"), std::string(5000, 'm'));
}

// A disk that fills while unpacking: write(2) fails part way (here by a file
// size limit, which fails it with EFBIG just as ENOSPC would).
TEST(ExtractArchive, FailedWriteFailsWithTheSystemsReason)
{
    for (ArchiveFixtureFormat format :
         {ArchiveFixtureFormat::Zip, ArchiveFixtureFormat::TarGz, ArchiveFixtureFormat::GzipOnly}) {
        SCOPED_TRACE(static_cast<int>(format));
        testing_support::TempDir dir;
        const fs::path archive = dir / "big.ost.gz";
        std::string data(400000, 'x');
        for (std::size_t i = 0; i < data.size(); i += 7)
            data[i] = static_cast<char>('a' + i % 23);
        // The archive has to be written before the limit below takes effect, because the limit
        // would apply to the fixture's own writes as well. Unpacked, the data is 400000 bytes,
        // well over the 65536 allowed.
        writeArchiveFixture(archive, format, {{"big.ost", data}});
        fs::create_directories(dir / "out");
        QString error;
        {
            // The inner block ends the limit's lifetime before the checks. Only ArchiveWriteError
            // is caught: another exception type escapes and fails the test, and no exception
            // leaves error empty, which fails both checks below.
            testing_support::FileSizeLimit limit(rlim_t{64} * 1024);
            try {
                sys::extractArchive(qpath(archive), qpath(dir / "out"));
            } catch (const sys::ArchiveWriteError& e) {
                error = QString::fromUtf8(e.what());
            }
        }
        EXPECT_TRUE(error.contains(qpath(archive))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error.toStdString();
    }
}

// What an entry writes is bounded by what its header declares and by the
// folder's free space, so that an archive that expands without end stops
// with an error naming the entry, not once the disk is full.
TEST(ExtractArchive, AnEntryStopsAtItsDeclaredSizeAndAtTheFreeSpace)
{
    testing_support::TempDir dir;
    // The entry really holds 8388612 bytes (4 + 8 MiB) but declares 1048576, so unpacking has to
    // stop after an eighth of the data.
    const std::string outlook = "!BDN" + std::string(8 << 20, '\0');
    testing_support::writeZipDeclaringSize(dir / "grows.zip", "mail.ost", outlook, 1 << 20);
    // 2^50 bytes declared: more than any test machine's disk.
    testing_support::writeTarDeclaringSize(dir / "huge.tar", "mail.ost", "!BDN", std::uint64_t(1) << 50);
    // writeError tells the two kinds of failure apart: an entry that outgrows its header is a
    // fault of the archive and gives a plain ArchiveError, while too little room on disk gives
    // ArchiveWriteError.
    const struct {
        const char* archive;
        const char* reason;
        bool writeError;
    } cases[] = {
        {"grows.zip", "grows past its declared size of 1048576 bytes", false},
        {"huge.tar", "needs 1125899906842624 bytes, more than the", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const fs::path out = dir / (std::string(c.archive) + ".out");
        fs::create_directories(out);
        try {
            sys::extractArchive(qpath(dir / c.archive), qpath(out));
            // ADD_FAILURE lets the test go on, so the byte count and the remaining case are still
            // checked; FAIL would leave the loop.
            ADD_FAILURE() << "no error";
        } catch (const sys::ArchiveError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_NE(text.find("\"mail.ost\""), std::string::npos) << text;
            // Catching by reference keeps the thrown object's real type, so the cast yields a
            // pointer for ArchiveWriteError and null for a plain ArchiveError.
            EXPECT_EQ(dynamic_cast<const sys::ArchiveWriteError*>(&e) != nullptr, c.writeError) << text;
        }
        std::uintmax_t written = 0;
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_regular_file())
                written += e.file_size();
        // A partly written file may remain after the error, so the test doesn't ask for an empty
        // folder, only for no more than the 1 MiB that grows.zip declares.
        EXPECT_LE(written, std::uintmax_t(1) << 20);
    }
}

// A judge sees each regular entry's name and first bytes before anything of
// it is written; an entry it refuses leaves no file.
TEST(ExtractArchive, AnEntryTheJudgeRefusesIsNotWritten)
{
    testing_support::TempDir dir;
    const fs::path archive = dir / "mixed.zip";
    const std::string store = "!BDN" + std::string(2000, 'x');
    // The entries cover a head longer than what the judge is given, a folder, and two files
    // shorter than the head. "!BD" is one byte short of the signature, so c.ost is refused.
    writeArchiveFixture(archive, ArchiveFixtureFormat::Zip,
                        {{"a.ost", store}, {"sub", "", E::Folder}, {"sub/b.bin", "short"}, {"c.ost", "!BD"}});
    fs::create_directories(dir / "out");
    std::vector<std::pair<std::string, std::string>> seen;
    const QStringList files =
        sys::extractArchive(qpath(archive), qpath(dir / "out"), [&seen](const QString& name, const QByteArray& head) {
            seen.emplace_back(name.toStdString(), head.toStdString());
            return head.startsWith("!BDN");
        }).files;
    // The folder "sub" is missing from the list because the judge is asked about files only. A
    // short entry is handed over whole, without padding.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"a.ost", store.substr(0, sys::kEntryHeadSize)}, {"sub/b.bin", "short"}, {"c.ost", "!BD"}}));
    // "sub" exists although its one file was refused: the folder entry is unpacked on its own. A
    // refusal raises no error, and a.ost is written in full.
    EXPECT_EQ(tree(dir / "out"), (std::vector<std::string>{"a.ost", "sub"}));
    EXPECT_EQ(readFileBytes(dir / "out" / "a.ost"), store);
    EXPECT_EQ(files.size(), 1);
}

// A sparse entry's hole costs no memory: the judge gets the entry's first
// bytes, a hole's zeros among them, without the rest of the hole being
// filled in; a hole that is written out is counted against the free space
// as any byte is (GNU tar -S writes such entries; a 1 GiB hole and 64 GiB).
TEST(ExtractArchive, ASparseEntrysHoleCostsNoMemory)
{
    testing_support::TempDir dir;
    constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
    using testing_support::SparseRegion;
    // regions hold the stored bytes with their offsets, size is the entry's full length, and the
    // gaps between are holes. The expected heads follow from a 512-byte limit: with data at 0 to 3
    // and 500 to 519, the head is 4 bytes, 496 zeros and the first 12 of the 20 "x". An entry of
    // 108 bytes gives 4 + 100 + 4, with nothing added to reach 512.
    const struct {
        const char* label;
        std::vector<SparseRegion> regions;
        std::uint64_t size;
        std::string head;    // what the judge is given
        const char* reason;  // the error, or empty when none
    } cases[] = {
        {"a store after a 1 GiB hole", {{kGiB, "!BDN"}}, kGiB + 4, std::string(512, '\0'), ""},
        {"a store after a 64 GiB hole", {{64 * kGiB, "!BDN"}}, 64 * kGiB + 4, std::string(512, '\0'), ""},
        {"a hole inside the head", {{0, "!BDN"}, {104, "rest"}}, 108, "!BDN" + std::string(100, '\0') + "rest", ""},
        {"a store, a hole across the head's end, more",
         {{0, "!BDN"}, {500, std::string(20, 'x')}},
         520,
         "!BDN" + std::string(496, '\0') + std::string(12, 'x'),
         ""},
        {"a store and a 1 GiB hole", {{0, "!BDN"}, {kGiB, "end"}}, kGiB + 3, "!BDN" + std::string(508, '\0'), ""},
        {"a store and a hole past the free space",
         {{0, "!BDN"}, {std::uint64_t(1) << 50, "end"}},
         (std::uint64_t(1) << 50) + 3,
         "!BDN" + std::string(508, '\0'),
         "bytes free in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::writeGnuSparseTar(dir / "sparse.tar", "mail.ost", c.regions, c.size);
        // Confirms that the fixture stores the regions and not the holes: even an entry of more
        // than 64 GiB has to fit in an archive below 20000 bytes.
        ASSERT_LT(fs::file_size(dir / "sparse.tar"), 20000u);
        const fs::path out = dir / "out";
        // The cases share one output folder, so it is emptied first; a mail.ost left by the
        // previous case would otherwise be mistaken for this one's.
        fs::remove_all(out);
        fs::create_directories(out);
        const std::size_t before = liveHeapBytes();
        std::size_t heldWhenJudged = 0;
        QByteArray judged;
        std::string error;
        try {
            sys::extractArchive(qpath(dir / "sparse.tar"), qpath(out), [&](const QString&, const QByteArray& head) {
                // Taking the smaller of the two values keeps the unsigned subtraction from
                // wrapping: if 500 bytes were live before and 400 are now, the result is 0 instead
                // of a huge number.
                heldWhenJudged = liveHeapBytes() - std::min(before, liveHeapBytes());
                judged = head;
                return head.startsWith("!BDN");
            });
        } catch (const sys::ArchiveError& e) {
            error = e.what();
        }
        // The bound is 100 MiB, far below the smallest large hole of 1 GiB, so filling in a hole
        // before asking the judge would exceed it.
        EXPECT_LT(heldWhenJudged, std::size_t{100} << 20);
        // This also catches a judge that was never called: judged would still be empty, and each
        // case expects a non-empty head.
        EXPECT_EQ(judged.toStdString(), c.head);
        if (*c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
        // A head that starts with zeros is refused by the judge, so those cases leave no file to
        // look at. That is also why the 64 GiB hole needs no disk space.
        if (!*c.reason && c.head.starts_with("!BDN")) {
            EXPECT_EQ(fs::file_size(out / "mail.ost"), c.size);
            std::ifstream in(out / "mail.ost", std::ios::binary);
            // Reads back only the stored regions, by seeking to each offset; reading through the
            // hole would mean going over 1 GiB of zeros.
            for (const SparseRegion& r : c.regions) {
                in.seekg(std::streamoff(r.offset));
                std::string bytes(r.data.size(), '\0');
                in.read(bytes.data(), std::streamsize(bytes.size()));
                EXPECT_EQ(bytes, r.data) << r.offset;
            }
        }
    }
}

TEST(ExtractArchive, DamagedArchivesFailNamingTheArchive)
{
    testing_support::TempDir dir;
    const fs::path good = dir / "good.zip";
    writeArchiveFixture(good, ArchiveFixtureFormat::Zip, {{"a.ost", std::string(4000, 'a')}});
    const std::string bytes = readFileBytes(good);
    // A zip keeps its central directory at the end, so cutting the file in half removes it along
    // with part of the data. The empty file checks that no content is an error and not an archive
    // without entries.
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"plain.zip", "this is no archive at all, only some text"},
        {"empty.zip", ""},
        {"cut.zip", bytes.substr(0, bytes.size() / 2)},
    };
    fs::create_directories(dir / "out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(dir / c.name, c.data);
        try {
            sys::extractArchive(qpath(dir / c.name), qpath(dir / "out"));
            ADD_FAILURE() << "no error";
        } catch (const sys::ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find((dir / c.name).string()), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(sys::extractArchive(qpath(dir / "missing.zip"), qpath(dir / "out")), sys::ArchiveError);
    // The archive is intact here, so the missing target folder alone has to cause the error:
    // extractArchive doesn't create it.
    EXPECT_THROW(sys::extractArchive(qpath(good), qpath(dir / "no-such-folder")), sys::ArchiveError);
}

TEST(WriteZip, RoundTripRelativeToTheBaseFolder)
{
    testing_support::TempDir dir;
    writeFileBytes(dir / "base" / "a.pst", std::string(100000, 'a'));
    writeFileBytes(dir / "base" / "sub" / "b.pst", "bee");
    const fs::path zip = dir / "base" / "out.zip";
    // Each item pairs the file to read with the name it gets in the zip. The zip itself is written
    // into the folder its sources come from.
    sys::writeZip(qpath(zip), {{qpath(dir / "base" / "a.pst"), QStringLiteral("a.pst")},
                               {qpath(dir / "base" / "sub" / "b.pst"), QStringLiteral("sub/b.pst")}});
    EXPECT_EQ(testing_support::archiveEntryNames(zip), (std::vector<std::string>{"a.pst", "sub/b.pst"}));
    // Deflated: a run of one byte shrinks to a small part of its size.
    EXPECT_LT(fs::file_size(zip), 2000u);
    fs::create_directories(dir / "back");
    sys::extractArchive(qpath(zip), qpath(dir / "back"));
    EXPECT_EQ(readFileBytes(dir / "back" / "a.pst"), std::string(100000, 'a'));
    EXPECT_EQ(readFileBytes(dir / "back" / "sub" / "b.pst"), "bee");
}

TEST(WriteZip, FailureLeavesNoArchiveAndKeepsAnOldOne)
{
    testing_support::TempDir dir;
    writeFileBytes(dir / "a.pst", "a");
    writeFileBytes(dir / "old.zip", "previous archive");
    // In the first case a readable file precedes the missing one, so the failure can come after an
    // item was already accepted. The other three have a readable file and fail for the entry name
    // alone.
    const struct {
        const char* label;
        QList<sys::ZipItem> items;
    } cases[] = {
        {"missing file",
         {{qpath(dir / "a.pst"), QStringLiteral("a.pst")}, {qpath(dir / "gone.pst"), QStringLiteral("gone.pst")}}},
        {"climbing name", {{qpath(dir / "a.pst"), QStringLiteral("../a.pst")}}},
        {"absolute name", {{qpath(dir / "a.pst"), qpath(dir / "a.pst")}}},
        {"empty name", {{qpath(dir / "a.pst"), QString()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(sys::writeZip(qpath(dir / "new.zip"), c.items), sys::ArchiveError);
        EXPECT_FALSE(fs::exists(dir / "new.zip"));
        // The same items are tried on a path that already holds a file. It has to keep its old
        // bytes, so a failed writeZip may not leave the destination truncated or replaced.
        EXPECT_THROW(sys::writeZip(qpath(dir / "old.zip"), c.items), sys::ArchiveError);
        EXPECT_EQ(readFileBytes(dir / "old.zip"), "previous archive");
    }
}

}  // namespace
