// Values a store names but cannot give, because the block that holds them
// cannot be read: libpff reads each as empty, and the converter must say
// so instead of writing an empty body or an empty attachment as if it had
// converted them. The store is one the project's writer makes, with one
// block of a mail's body and one of an attachment zeroed.

#include "engine/converter/ost_adapters.h"
#include "engine/ost/tests/written_store.h"
#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/ndb/node_content.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using pst::ltp::PropertyValue;

namespace {

using pst::ndb::kMaxBlockData;
constexpr std::size_t kTrailerBytes = 16;

// Zeroes the block that starts with the value's first bytes, its trailer
// too: libpff then cannot read it (flipped bytes alone it reads as they are).
void zeroFirstBlock(std::string& file, const std::vector<std::byte>& value)
{
    const std::size_t at = file.find(ost_test::storedBytes({value.begin(), value.begin() + 64}));
    ASSERT_NE(at, std::string::npos) << "the value's first block is not in the store";
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), kMaxBlockData + kTrailerBytes, '\0');
}

// One mail: a body and an attachment of several blocks each, their first
// blocks zeroed, and a small attachment kept in the mail's own sub node.
fs::path writeDamagedStore(const fs::path& dir)
{
    std::vector<std::byte> body = testing_support::patternBytes(1, 4 * kMaxBlockData);
    for (std::size_t i = 1; i < body.size(); i += 2)
        body[i] = std::byte{0x4E};  // no UTF-16 zero, which would end the string
    const std::vector<std::byte> lost = testing_support::patternBytes(77777, 3 * kMaxBlockData + 10);
    pst::messaging::MessageDraft mail = ost_test::mailDraft(u"values lost");
    mail.properties.set(mapi::PidTagBody, PropertyValue(mapi::PidTagBody.type, body));
    mail.attachments.push_back(ost_test::attachmentDraft(u"lost.bin", lost));
    mail.attachments.push_back(ost_test::attachmentDraft(u"kept.bin", testing_support::patternBytes(5, 300)));
    return ost_test::writeOneMailStore(dir / "values_lost.pst", mail, [&](std::string& bytes) {
        zeroFirstBlock(bytes, body);
        zeroFirstBlock(bytes, lost);
    });
}

}  // namespace

TEST(UnreadableValues, EachIsAWarningAndNoneIsWrittenEmpty)
{
    testing_support::TempDir tmp;
    const fs::path file = writeDamagedStore(tmp.path());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    engine::TPSTFile store(QString::fromStdString(file.string()));
    engine::TPSTMailItem* mail = ost_test::onlyInboxMail(store);
    ASSERT_NE(mail, nullptr);

    engine::TMailParts parts = engine::BuildMailParts(*mail);
    // The body carried over as a property would be an empty one.
    EXPECT_EQ(rdo::findProperty(parts.source.properties, mapi::PidTagBody.id), nullptr);
    ASSERT_NE(rdo::findProperty(parts.source.properties, mapi::PidTagSubject.id), nullptr);

    ASSERT_EQ(parts.attaches->Count(), 2);
    EXPECT_EQ(parts.attaches->GetItem(0)->Stream(), nullptr) << "lost.bin is given as if it were whole";
    // The stream is the attachment's: it is held while its stream is read.
    const std::shared_ptr<engine::IPSTAttach> keptAttach = parts.attaches->GetItem(1);
    QIODevice* kept = keptAttach->Stream();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->readAll().size(), 300);

    const QStringList expected{
        QStringLiteral("the property 0x1000001f cannot be read and is left out"),
        QStringLiteral("the attachment \"lost.bin\" cannot be read and is left out: its data is not in the file or "
                       "cannot be read"),
    };
    EXPECT_EQ(*parts.warnings, expected) << parts.warnings->join(QLatin1Char('\n')).toStdString();
}
