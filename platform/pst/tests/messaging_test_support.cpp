/*
 * Builds small mail drafts and judges written store files from outside the messaging code, by
 * running other programs on them or by walking their block B-tree. The helpers that take a path
 * read the file on disk and not an open store, so a test commits and closes its store first. A
 * program that fails is recorded with EXPECT, which does not stop the helper: the test goes on,
 * and a returned export folder may then be missing.
 */
#include "platform/pst/tests/messaging_test_support.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ltp/property_type_sizes.h"
#include "platform/pst/ndb/btree.h"
#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/header.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace messaging_test {

using namespace pst;
using ltp::PropertyTag;
using ltp::PropertyType;
using ltp::PropertyValue;

messaging::MessageDraft mail(const std::u16string& subject, long attachmentBytes, bool read)
{
    messaging::MessageDraft d;
    d.properties.set(mapi::PidTagMessageClass, PropertyValue::string(u"IPM.Note"));
    d.properties.set(mapi::PidTagSubject, PropertyValue::string(subject));
    d.properties.set(mapi::PidTagBody, PropertyValue::string(u"Body of " + subject));
    d.properties.set(mapi::PidTagMessageFlags, PropertyValue::integer32(read ? 1 : 0));
    messaging::RecipientDraft r;
    r.properties.set(mapi::PidTagRecipientType, PropertyValue::integer32(1));
    r.properties.set(mapi::PidTagDisplayName, PropertyValue::string(u"Bob Example"));
    r.properties.set(PropertyTag{0x3002, PropertyType::String}, PropertyValue::string(u"SMTP"));
    r.properties.set(PropertyTag{0x3003, PropertyType::String}, PropertyValue::string(u"bob@example.com"));
    d.recipients.push_back(std::move(r));
    // Zero is a real size here: it gives an attachment with empty data, while the default of -1
    // gives none.
    if (attachmentBytes >= 0) {
        messaging::AttachmentDraft a;
        a.properties.set(mapi::PidTagAttachFilename, PropertyValue::string(u"a.bin"));
        a.properties.set(mapi::PidTagAttachLongFilename, PropertyValue::string(u"a.bin"));
        Bytes data(static_cast<std::size_t>(attachmentBytes));
        // The bytes run 3, 10, 17 and so on, wrapping at 256: index 36 gives 255 and index 37
        // gives 6. As 7 is odd, a value comes back only after 256 bytes, so shifted or swapped
        // data shows up in a comparison.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::byte>(i * 7 + 3);
        a.properties.set(mapi::PidTagAttachDataBinary, PropertyValue::binary(data));
        d.attachments.push_back(std::move(a));
    }
    return d;
}

std::filesystem::path exportItems(const std::filesystem::path& file, const std::filesystem::path& dir)
{
    std::string output;
    const auto target = dir / "items";
    EXPECT_EQ(
        testing_support::runProgram({"pffexport", "-q", "-m", "items", "-t", target.string(), file.string()}, &output),
        0)
        << output;
    // pffexport adds ".export" to the target name it was given.
    return dir / "items.export";
}

std::size_t orphanBlocks(const std::filesystem::path& file)
{
    ndb::DiskFile disk(file, ndb::DiskFile::Mode::Read);
    const ndb::Header header = ndb::Header::read(disk);
    ndb::BTreeReader bbt(disk, ndb::Format::Unicode, ndb::PageType::Bbt, header.root.bbt);
    std::size_t orphans = 0;
    // The B-tree's own entry counts as one reference, so a block that a node uses has at least 2.
    for (const ndb::BbtEntry& e : bbt.allBlocks())
        orphans += e.refCount == 1 ? 1 : 0;
    return orphans;
}

std::string readText(const std::filesystem::path& file)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void expectReadersAccept(const std::filesystem::path& file, const std::filesystem::path& scratch, WrittenBy writtenBy)
{
    std::string output;
    std::vector<std::string> pstcheck{testing_support::builtProgram("pstcheck").string(), file.string()};
    // The option goes in at index 1, after the program and before the file.
    if (writtenBy == WrittenBy::ThisStore)
        pstcheck.insert(pstcheck.begin() + 1, "--strict");
    EXPECT_EQ(testing_support::runProgram(pstcheck, &output), 0) << output;
    const auto readpstDir = scratch / "readpst";
    std::filesystem::create_directories(readpstDir);
    EXPECT_EQ(testing_support::runProgram({"readpst", "-o", readpstDir.string(), "-te", file.string()}, &output), 0)
        << output;
    // The missing first letter lets one search match both "Error" and "error", which readpst may
    // print even when it exits with 0.
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;
}

}  // namespace messaging_test
