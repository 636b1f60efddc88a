#include "foundation/xml/atomic_write.h"
#include "platform/system/file_name_bytes.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The file is replaced whole under the name's own bytes (a name that is not
// UTF-8 too, never its U+FFFD form), through a link to the file the link
// leads to, keeping the mode the file had; nothing is left beside it.
TEST(AtomicWrite, ReplacesTheNamedFileWholeByItsBytes)
{
    testing_support::TempDir dir;
    const std::string d = dir.path().string() + "/";
    testing_support::writeFileBytes(dir / "kept.xml", "old");
    fs::permissions(dir / "kept.xml", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    testing_support::writeFileBytes(dir / "target.xml", "old");
    fs::create_symlink(dir / "target.xml", dir / "link.xml");
    testing_support::writeFileBytes(dir / "log\xef\xbf\xbd.xml", "twin");
    const struct {
        const char* name;
        std::string given;    // the name written to
        std::string written;  // the file that must hold the new bytes
    } cases[] = {
        {"new file", d + "new.xml", d + "new.xml"},
        {"new file in a new folder", d + "sub/new.xml", d + "sub/new.xml"},
        {"name that is not UTF-8", d + "log\xfe.xml", d + "log\xfe.xml"},
        {"through a link", d + "link.xml", d + "target.xml"},
        {"existing file", d + "kept.xml", d + "kept.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::writeFileAtomically(sys::DecodeFileName(QByteArray::fromStdString(c.given)), "<new/>");
        EXPECT_EQ(testing_support::readFileBytes(c.written), "<new/>");
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.xml"));
    EXPECT_EQ(fs::status(dir / "kept.xml").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(testing_support::readFileBytes(dir / "log\xef\xbf\xbd.xml"), "twin");
    int entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 8) << "a temporary left behind";
}

}  // namespace
