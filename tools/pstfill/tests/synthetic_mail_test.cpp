/*
 * Checks the generator in memory, without writing a store. The tests cover three promises: the
 * same seed and number give the same mail, a mail has the parts its shape asks for, and the named
 * values go round the names without gaps. The inputs are fixed, so a result does not vary from run
 * to run.
 */
#include "platform/mapi_tags/property_tags.h"
#include "tools/pstfill/synthetic_mail.h"

#include "platform/pst/ltp/property_type_sizes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using pst::messaging::MessageDraft;
using pstfill::MailShape;
using pstfill::syntheticMail;
namespace ltp = pst::ltp;

namespace {

// The sizes are compared first, because the loops index both mails by the length of the first one.
bool sameMail(const MessageDraft& a, const MessageDraft& b)
{
    if (a.properties.values() != b.properties.values() || a.recipients.size() != b.recipients.size() ||
        a.attachments.size() != b.attachments.size())
        return false;
    for (std::size_t i = 0; i < a.recipients.size(); ++i)
        if (a.recipients[i].properties.values() != b.recipients[i].properties.values())
            return false;
    for (std::size_t i = 0; i < a.attachments.size(); ++i)
        if (a.attachments[i].properties.values() != b.attachments[i].properties.values())
            return false;
    return true;
}

}  // namespace

TEST(SyntheticMail, FollowsFromSeedAndNumberAlone)
{
    const MailShape shape{42, 100};
    // Two calls with equal arguments would differ if the generator kept state between them. The
    // next two lines change the number and then the seed, one at a time.
    EXPECT_TRUE(sameMail(syntheticMail(shape, 7), syntheticMail(shape, 7)));
    EXPECT_FALSE(sameMail(syntheticMail(shape, 7), syntheticMail(shape, 8)));
    EXPECT_FALSE(sameMail(syntheticMail(shape, 7), syntheticMail(MailShape{43, 100}, 7)));
}

TEST(SyntheticMail, HasBodiesRecipientsAndTheAttachmentAsked)
{
    // 0 asks for no attachment, 1 is less than the eight bytes of one draw, and 20480 is a whole
    // number of draws.
    for (std::uint64_t bytes : {0u, 1u, 20480u}) {
        SCOPED_TRACE(bytes);
        // Indexed by the number of recipients, 1 to 3; place 0 stays unused. The fatal checks on
        // the size below keep the index inside the array.
        std::size_t recipientCounts[4] = {};
        for (std::uint64_t n = 0; n < 200; ++n) {
            const MessageDraft mail = syntheticMail(MailShape{1, bytes}, n);
            ASSERT_TRUE(mail.properties.find(mapi::PidTagSubject.id));
            EXPECT_FALSE(mail.properties.find(mapi::PidTagSubject.id)->asString().empty());
            ASSERT_TRUE(mail.properties.find(mapi::PidTagBody.id));
            ASSERT_TRUE(mail.properties.find(mapi::PidTagHtml.id));
            ASSERT_GE(mail.recipients.size(), 1u);
            ASSERT_LE(mail.recipients.size(), 3u);
            ++recipientCounts[mail.recipients.size()];
            ASSERT_EQ(mail.attachments.size(), bytes > 0 ? 1u : 0u);
            if (bytes > 0) {
                // Points into mail, so it is valid within this pass of the loop.
                const auto* data = mail.attachments[0].properties.find(mapi::PidTagAttachDataBinary.id);
                ASSERT_TRUE(data);
                EXPECT_EQ(data->data().size(), bytes);
            }
        }
        // The range check alone would accept a generator that gives one recipient each time, so
        // each count must occur at least once in the 200 mails.
        for (std::size_t count = 1; count <= 3; ++count)
            EXPECT_GT(recipientCounts[count], 0u) << count << " recipients never occur";
    }
}

// The mails needed are names / 30 rounded up: 33 mails reach 990 of 1000 names, so it takes 34,
// while 30000 names divide evenly into 1000 mails.
TEST(SyntheticMail, NamedValuesDrawnRoundTheNamesFillTheMap)
{
    // names: how many the shape has; mails: how many it takes to use every one.
    const struct {
        std::uint32_t names;
        std::uint64_t mails;
    } cases[] = {{0, 3}, {7, 1}, {30, 1}, {1000, 34}, {30000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        const MailShape shape{1, 0, c.names};
        std::set<std::pair<bool, std::u16string>> strings;
        std::set<std::uint32_t> numbers;
        for (std::uint64_t n = 0; n < c.mails; ++n) {
            const MessageDraft mail = syntheticMail(shape, n);
            const auto& named = mail.properties.namedValues();
            // Also shows that no name repeats within a mail, for a repeated one would either leave
            // fewer values or be counted twice against the total below.
            ASSERT_EQ(named.size(), std::min(c.names, pstfill::kNamedValuesPerMail));
            for (const auto& [name, value] : named) {
                if (name.isString)
                    strings.emplace(true, name.string);
                else
                    numbers.insert(name.number);
            }
        }
        // Numbers and strings are collected apart and cannot hide each other. Of 7 names, 0, 2, 4
        // and 6 are numbers and 1, 3 and 5 are strings, which makes 4 + 3.
        EXPECT_EQ(strings.size() + numbers.size(), c.names);
        // The next mail brings no new name: the map holds all of them already.
        if (c.names > 0) {
            // With 1000 names this is mail 34, which starts at 1020 % 1000 = 20 and meets names
            // already seen.
            const MessageDraft next = syntheticMail(shape, c.mails);
            for (const auto& [name, value] : next.properties.namedValues())
                EXPECT_TRUE(name.isString ? strings.count({true, name.string}) : numbers.count(name.number));
        }
    }
    // Both indexes are even, so these two names can differ in their number alone.
    EXPECT_NE(pstfill::syntheticName(2), pstfill::syntheticName(4));
    EXPECT_TRUE(pstfill::syntheticName(3).isString);
}
