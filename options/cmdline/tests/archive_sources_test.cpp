/*
 * Checks which files count as archives, and what TSourceList puts on the list and leaves on disk
 * when it is given one. The archives are written by the tests themselves, and the fixture points
 * TMPDIR at a folder of its own so that leftovers can be listed. Unpacked files last as long as
 * the list that names them, so most tests keep the options in an inner block and look at the disk
 * after it closes.
 */
#include "options/cmdline/source_list.h"

#include "platform/system/archive_files.h"
#include "testing/archive_fixture.h"
#include "testing/file_helpers.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <filesystem>
#include <fstream>

using options::IsArchive;
using options::TCustomProperties;
using options::TSourceList;

namespace fs = std::filesystem;
using testing_support::ArchiveFixtureEntry;
using testing_support::ArchiveFixtureFormat;
using testing_support::qpath;
using testing_support::readFileBytes;
using testing_support::writeArchiveFixture;
using testing_support::writeFileBytes;

namespace {

// An archive's extension is enough by itself; under another name the bytes decide, and only a zip
// with exactly one entry and its end record at the very end passes.
TEST(IsArchive, ByNameOrAsSingleEntryZip)
{
    testing_support::TempDir dir;
    writeArchiveFixture(dir / "one.zip", ArchiveFixtureFormat::Zip, {{"a.ost", "alpha"}});
    writeArchiveFixture(dir / "two.zip", ArchiveFixtureFormat::Zip, {{"a.ost", "alpha"}, {"b.ost", "beta"}});
    const std::string one = readFileBytes(dir / "one.zip");
    writeFileBytes(dir / "one-entry.ost", one);
    writeFileBytes(dir / "two-entries.ost", readFileBytes(dir / "two.zip"));
    // The end record is no longer the last 22 bytes once a comment follows.
    std::string commented = one;
    // The last two bytes of the end record are the comment length, low byte first; 3 matches the
    // "abc" added below, so the zip stays well formed.
    commented[commented.size() - 2] = 3;
    writeFileBytes(dir / "commented.ost", commented + "abc");
    // 4 + 17 = 21 bytes, one fewer than an end record needs, though the signature at the start is
    // right.
    writeFileBytes(dir / "short.ost", std::string("PK\x03\x04", 4) + std::string(17, '\0'));
    writeFileBytes(dir / "four.ost", std::string("PK\x03\x04", 4));
    writeFileBytes(dir / "plain.ost", std::string(100, 'x'));
    // A folder may carry a source's extension; it is asked about with and without the trailing
    // "/".
    fs::create_directories(dir / "folder.ost");

    const struct {
        const char* name;
        bool archive;
    } cases[] = {
        {"any.ZIP", true},  // by extension, whether or not it exists
        {"mail.tar.gz", true},    {"box.7z", true},      {"one-entry.ost", true}, {"two-entries.ost", false},
        {"commented.ost", false}, {"short.ost", false},  {"four.ost", false},     {"plain.ost", false},
        {"missing.ost", false},   {"folder.ost", false}, {"folder.ost/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsArchive(qpath(dir / c.name)), c.archive);
    }
    EXPECT_FALSE(IsArchive(QString()));
}

// Unpacking into the private temporary folder of a test-owned TMPDIR, so that
// what is left behind can be seen.
class Unpack : public ::testing::Test {
protected:
    // Everything below the temporary folder, folders included, as paths relative to it.
    std::vector<std::string> leftInTemp() const
    {
        std::vector<std::string> names;
        if (fs::exists(m_tmp))
            for (const auto& e : fs::recursive_directory_iterator(m_tmp))
                names.push_back(e.path().lexically_relative(m_tmp).string());
        return names;
    }

    // The order of these members matters. They are set up from the top, so the folder exists
    // before TMPDIR names it, and torn down from the bottom, so TMPDIR is restored before the
    // folder is deleted.
    testing_support::TempDir dir;
    fs::path m_tmp = dir / "tmp";
    // Held only so that the folder is made while the fixture is being constructed.
    bool m_made = fs::create_directories(m_tmp);
    testing_support::ScopedEnv m_env{"TMPDIR", m_tmp.string()};
};

TEST_F(Unpack, ArchiveFilesJoinTheListAndGoWithIt)
{
    // Written to disk first because its bytes become an entry of the outer zip.
    writeArchiveFixture(dir / "inner.tar", ArchiveFixtureFormat::Tar, {{"b.ost", "!BDN beta"}});
    writeArchiveFixture(dir / "pack.zip", ArchiveFixtureFormat::Zip,
                        {{"a.ost", "!BDN alpha"},
                         {"notes.txt", "not a mailbox"},
                         {"inner.tar", readFileBytes(dir / "inner.tar")},
                         {"sub/c.OST", "!BDN gamma"}});
    {
        TCustomProperties options;
        TSourceList sources(options);
        // Leaves out notes.txt, while c.OST still counts, so letter case in the extension does not
        // matter.
        sources.DefFilter = QStringLiteral("ost");
        sources.CreateFileList(qpath(dir / "pack.zip"));
        ASSERT_EQ(options.List().Count(), 3);
        // The store from inner.tar stands where the tar stood, between its neighbours in the zip.
        const char* expected[] = {"a.ost", "b.ost", "c.OST"};
        const char* data[] = {"!BDN alpha", "!BDN beta", "!BDN gamma"};
        for (int i = 0; i < 3; ++i) {
            const QString path = options.List().GetPath(i);
            EXPECT_EQ(QFileInfo(path).fileName().toStdString(), expected[i]);
            EXPECT_EQ(readFileBytes(path.toStdString()), data[i]);
        }
        // The inner tar is gone once unpacked; the mailboxes stay until the
        // list goes.
        for (const std::string& name : leftInTemp())
            EXPECT_EQ(name.find("inner.tar"), std::string::npos) << name;
    }
    // With the list gone, only the empty per-user folder remains.
    EXPECT_EQ(leftInTemp(), std::vector<std::string>{"tarvel-" + std::to_string(getuid())});
}

TEST_F(Unpack, HostileArchiveIsRefusedAndLeavesNothing)
{
    // From the unpack folder tmp/tarvel-<uid>/<n>, two steps up is tmp, so the second entry would
    // land at tmp/evil.ost. The sound entry comes first, to show that one bad name refuses the
    // whole archive.
    writeArchiveFixture(dir / "hostile.tar.gz", ArchiveFixtureFormat::TarGz,
                        {{"good.ost", "!BDN fine"}, {"../../evil.ost", "!BDN boom"}});
    {
        TCustomProperties options;
        TSourceList sources(options);
        sources.DefFilter = QStringLiteral("ost");
        EXPECT_THROW(sources.AddFileToList(qpath(dir / "hostile.tar.gz")), sys::ArchiveError);
        // good.ost had its turn before the bad entry, yet it must not be on the list.
        EXPECT_EQ(options.List().Count(), 0);
    }
    // Looks one level above tmp as well as in it, should the unpack folder lie less deep.
    EXPECT_FALSE(fs::exists(dir / "evil.ost"));
    EXPECT_FALSE(fs::exists(m_tmp / "evil.ost"));
    EXPECT_EQ(leftInTemp(), std::vector<std::string>{"tarvel-" + std::to_string(getuid())});
}

// An archive's links are never made, whatever their text says: each of
// a -> ".", b -> "a/..", c -> "b/.." stays inside by its text and climbs
// one level on disk, so that a walk or a removal that followed them would
// reach the files beside the temporary folder (here a tar that holds a
// store, and another folder's); a link whose text leaves is passed over
// too. Nothing outside is read, made or removed.
TEST_F(Unpack, AnArchivesLinksLeadNowhereOutside)
{
    using E = ArchiveFixtureEntry;
    fs::create_directories(dir / "beside");
    writeArchiveFixture(dir / "beside" / "keep.tar", ArchiveFixtureFormat::Tar, {{"kept.ost", "!BDN outside"}});
    fs::copy_file(dir / "beside" / "keep.tar", dir / "keep.tar");
    writeFileBytes(dir / "beside" / "keep.ost", "!BDN outside");
    // Kept for comparison after each case, which shows that the tar was neither changed nor
    // consumed as an inner archive.
    const std::string tarBytes = readFileBytes(dir / "keep.tar");
    // From the unpack folder (tmp/tarvel-<uid>/<n>): d is the test's folder.
    const std::vector<ArchiveFixtureEntry> chain = {
        {"a", ".", E::Symlink}, {"b", "a/..", E::Symlink}, {"c", "b/..", E::Symlink}, {"d", "c/..", E::Symlink}};
    // Puts the chain ahead of a case's own entries, so that its links would already be there when
    // a later entry went through them. Followed on disk from <n>, a is <n> itself, b is
    // tarvel-<uid>, c is tmp and d the test's folder; "d/beside" would then be the folder made
    // above.
    const auto with = [&chain](std::vector<ArchiveFixtureEntry> more) {
        std::vector<ArchiveFixtureEntry> entries = chain;
        entries.insert(entries.end(), more.begin(), more.end());
        return entries;
    };
    // The chain in a tar inside the archive, unpacked in turn.
    writeArchiveFixture(m_tmp / "inner.tar", ArchiveFixtureFormat::Tar, with({{"mail.ost", "!BDN mail"}}));
    const std::string inner = readFileBytes(m_tmp / "inner.tar");
    // Removed so that leftInTemp later lists only what unpacking left.
    fs::remove(m_tmp / "inner.tar");
    // Each case holds exactly one store to be found, mail.ost, whatever its links point to. The
    // note counts the links and names them, those of a tar inside after the outer archive's own
    // and with the tar's name in front.
    const struct {
        const char* label;
        std::vector<ArchiveFixtureEntry> entries;
        const char* note;
    } cases[] = {
        {"the chain", with({{"mail.ost", "!BDN mail"}}), "4 links not unpacked (a, b, c, d)"},
        {"a folder outside through the chain", with({{"out", "d/beside", E::Symlink}, {"mail.ost", "!BDN mail"}}),
         "5 links not unpacked (a, b, c, d, out)"},
        {"a hard link through the chain",
         with({{"h.tar", "d/beside/keep.tar", E::Hardlink}, {"mail.ost", "!BDN mail"}}),
         "5 links not unpacked (a, b, c, d, h.tar)"},
        {"the chain in a tar inside",
         {{"inner.tar", inner}, {"up", ".", E::Symlink}},
         "5 links not unpacked (up, inner.tar/a, inner.tar/b, inner.tar/c, inner.tar/d)"},
        {"an absolute link",
         {{"mail.ost", "!BDN mail"}, {"abs", (dir / "beside").string(), E::Symlink}},
         "1 link not unpacked (abs)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The same file name each round, so the folder listing checked at the end is the same for
        // all cases.
        writeArchiveFixture(dir / "links.tar", ArchiveFixtureFormat::Tar, c.entries);
        {
            TCustomProperties options;
            TSourceList sources(options);
            sources.DefFilter = QStringLiteral("ost");
            sources.CreateFileList(qpath(dir / "links.tar"));
            // A second path would mean that a store outside, such as the one in keep.tar, had been
            // reached through a link.
            ASSERT_EQ(options.List().Count(), 1);
            EXPECT_EQ(readFileBytes(options.List().GetPath(0).toStdString()), "!BDN mail");
            const QList<foundation::TFileNote> notes = options.List().TakeNotes();
            ASSERT_EQ(notes.size(), 1);
            // The note goes under the outer archive's name even when the links were in the tar
            // inside it.
            EXPECT_EQ(notes.front().fileName, qpath(dir / "links.tar"));
            // Compares only the beginning, so the text may go on after the list of names.
            EXPECT_TRUE(notes.front().text.startsWith(QString::fromUtf8(c.note))) << notes.front().text.toStdString();
        }
        // Checked after the block above, so the clean-up that goes with the list has run too.
        EXPECT_EQ(readFileBytes(dir / "keep.tar"), tarBytes);
        EXPECT_EQ(readFileBytes(dir / "beside" / "keep.tar"), tarBytes);
        EXPECT_EQ(readFileBytes(dir / "beside" / "keep.ost"), "!BDN outside");
        std::vector<std::string> besides;
        for (const auto& e : fs::directory_iterator(dir / "beside"))
            besides.push_back(e.path().filename().string());
        // A directory iterator gives no set order, so the names are sorted before they are
        // compared.
        std::sort(besides.begin(), besides.end());
        EXPECT_EQ(besides, (std::vector<std::string>{"keep.ost", "keep.tar"}));
        std::vector<std::string> top;
        for (const auto& e : fs::directory_iterator(dir.path()))
            top.push_back(e.path().filename().string());
        std::sort(top.begin(), top.end());
        // The whole content of the test's folder: anything made beside the temporary folder would
        // show up as an extra name.
        EXPECT_EQ(top, (std::vector<std::string>{"beside", "keep.tar", "links.tar", "tmp"}));
        EXPECT_EQ(leftInTemp(), std::vector<std::string>{"tarvel-" + std::to_string(getuid())});
    }
}

// A small zip that expands to far more than it holds: only the entry that
// begins as an Outlook store does is written, whatever the names say; the
// rest is never unpacked. An archive with no store in it is refused.
TEST_F(Unpack, OnlyOutlookStoresAreUnpacked)
{
    // 64 MiB of zeros, which deflate shrinks to a small fraction.
    const std::string zeros(64 << 20, '\0');
    writeArchiveFixture(dir / "bomb.zip", ArchiveFixtureFormat::Zip,
                        {{"big.ost", zeros}, {"mail.ost", "!BDN mail"}, {"notes.bin", zeros}});
    writeArchiveFixture(dir / "nothing.zip", ArchiveFixtureFormat::Zip, {{"big.ost", zeros}});
    // Guards the test itself: the zip must really be small, or the case would not show what it is
    // meant to.
    ASSERT_LT(fs::file_size(dir / "bomb.zip"), 1u << 20);
    {
        TCustomProperties options;
        TSourceList sources(options);
        // DefFilter is left empty, so names rule nothing out and the content alone decides.
        sources.CreateFileList(qpath(dir / "bomb.zip"));
        ASSERT_EQ(options.List().Count(), 1);
        EXPECT_EQ(readFileBytes(options.List().GetPath(0).toStdString()), "!BDN mail");
        // Summed while the list still holds its file, which would otherwise be gone. The store is
        // 9 bytes, so 4096 leaves ample room, while either run of zeros would go far beyond it.
        std::uintmax_t written = 0;
        for (const auto& e : fs::recursive_directory_iterator(m_tmp))
            if (e.is_regular_file())
                written += e.file_size();
        EXPECT_LT(written, 4096u) << "more was unpacked than the store";
    }
    TCustomProperties options;
    TSourceList sources(options);
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too.
    try {
        sources.CreateFileList(qpath(dir / "nothing.zip"));
        // Records the failure without leaving the test, so the count below is still checked.
        ADD_FAILURE() << "taken as a source";
    } catch (const sys::ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("holds no Outlook store"), std::string::npos) << e.what();
    }
    EXPECT_EQ(options.List().Count(), 0);
}

// A file named as an archive that is none, or holds nothing, is refused
// with the archive library's reason, and adds nothing to the list.
TEST_F(Unpack, ANameOfAnArchiveThatCannotBeReadIsRefusedWithTheReason)
{
    // The cut zip gives its length, 4 signature bytes and 7 letters, 11 in all; the escape \x04
    // ends at the "g", which is no hexadecimal digit. The 5000 zero bytes are expected to read as
    // an archive with nothing in it, hence a different reason from that of plain text.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text.zip", "hello, not an archive", "Unrecognized archive format"},
        {"zeros.zip", std::string(5000, '\0'), "holds no file"},
        {"empty.zip", "", "empty"},
        {"cut.zip", std::string("PK\x03\x04garbage", 11), "Truncated ZIP file header"},
        {"mail.gz", "!BDN not gzip", "Unrecognized archive format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::writeFileBytes(dir / c.name, c.bytes);
        TCustomProperties options;
        TSourceList sources(options);
        sources.DefFilter = QStringLiteral("ost");
        try {
            sources.CreateFileList(qpath(dir / c.name));
            ADD_FAILURE() << "taken as a source";
        } catch (const sys::ArchiveError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            // The message must also name the file, as a run can have many sources.
            EXPECT_NE(text.find((dir / c.name).string()), std::string::npos) << text;
        }
        // A refused archive leaves no partial entry behind.
        EXPECT_EQ(options.List().Count(), 0);
    }
}

}  // namespace
