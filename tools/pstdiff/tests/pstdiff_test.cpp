// pstdiff over pairs of small stores written by this project's own store
// layer: a source and a "converted" copy with one difference at a time.

#include "platform/pst/messaging/message_draft.h"
#include "platform/pst/messaging/store.h"
#include "testing/test_data.h"
#include "tools/pstdiff/diff_report.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pst::ltp;
using pst::messaging::AttachmentDraft;
using pst::messaging::MessageDraft;
using pst::messaging::RecipientDraft;
using pstdiff::Family;
using pstdiff::Outcome;

namespace {

constexpr std::uint64_t kTime = 0x01D6'1F8E'5A3B'2C10ULL;  // a FILETIME in May 2020, with milliseconds

PropertyTag tag(PropertyId id, PropertyType type)
{
    return {id, type};
}

// One name of each kind, by string and by number, so that pairing is tried on both.
const PropertyName kStringName = PropertyName::named(PS_PUBLIC_STRINGS, u"x-tarvel-test");
const PropertyName kNumericName = PropertyName::numeric(PSETID_Common, 0x8580);

// The base of each test mail. Times and the 16 bytes are fixed values, so stores written by
// separate calls hold equal ones, and only the subject tells two fresh mails apart.
MessageDraft mail(const std::u16string& subject)
{
    MessageDraft m;
    m.properties.set(tag(0x001A, PropertyType::String), PropertyValue::string(u"IPM.Note"));
    m.properties.set(tag(0x0037, PropertyType::String), PropertyValue::string(subject));
    m.properties.set(tag(0x0039, PropertyType::Time), PropertyValue::time(kTime));
    m.properties.set(tag(0x3007, PropertyType::Time), PropertyValue::time(kTime));
    m.properties.set(tag(0x3008, PropertyType::Time), PropertyValue::time(kTime));
    m.properties.set(tag(0x300B, PropertyType::Binary), PropertyValue::binary(pst::Bytes(16, std::byte{7})));
    return m;
}

// The source's mails: Alpha with a recipient, an attachment and an embedded
// message, and Beta.
std::vector<MessageDraft> sourceMails()
{
    MessageDraft alpha = mail(u"Alpha");
    alpha.properties.set(tag(0x0017, PropertyType::Integer32), PropertyValue::integer32(2));  // importance
    alpha.properties.set(tag(0x0036, PropertyType::Integer32), PropertyValue::integer32(0));  // sensitivity
    alpha.properties.setNamed(kStringName, PropertyValue::string(u"by name"));
    alpha.properties.setNamed(kNumericName, PropertyValue::integer32(5));
    // These four properties are the floor for the recipient count checked in the faithful copy
    // test.
    RecipientDraft bob;
    bob.properties.set(tag(0x0C15, PropertyType::Integer32), PropertyValue::integer32(1));
    bob.properties.set(tag(0x3001, PropertyType::String), PropertyValue::string(u"Bob"));
    bob.properties.set(tag(0x3002, PropertyType::String), PropertyValue::string(u"SMTP"));
    bob.properties.set(tag(0x3003, PropertyType::String), PropertyValue::string(u"bob@example.com"));
    alpha.recipients.push_back(std::move(bob));
    // The file has to stay attachment 0 and the embedded message attachment 1, since the cases
    // below reach them by position.
    AttachmentDraft file;
    file.properties.set(tag(0x3707, PropertyType::String), PropertyValue::string(u"a.txt"));
    const std::string hello = "hello";
    file.properties.set(tag(0x3701, PropertyType::Binary),
                        PropertyValue::binary(pst::Bytes(reinterpret_cast<const std::byte*>(hello.data()),
                                                         reinterpret_cast<const std::byte*>(hello.data()) + 5)));
    alpha.attachments.push_back(std::move(file));
    AttachmentDraft attached;
    attached.properties.set(tag(0x3001, PropertyType::String), PropertyValue::string(u"Inner"));
    attached.embedded = std::make_unique<MessageDraft>(mail(u"Inner"));
    attached.embedded->properties.set(tag(0x0017, PropertyType::Integer32), PropertyValue::integer32(1));
    alpha.attachments.push_back(std::move(attached));

    std::vector<MessageDraft> mails;
    // Alpha is m[0] and Beta the last one; the changes rely on this order, and pop_back() drops
    // Beta.
    mails.push_back(std::move(alpha));
    mails.push_back(mail(u"Beta"));
    return mails;
}

// Puts all mails into a single folder, which is why descriptions in the expected texts start with
// "Inbox". The commit follows the last message.
void writeStore(const std::filesystem::path& path, std::vector<MessageDraft> mails)
{
    auto store = pst::messaging::Store::create(path, u"Test");
    const pst::ndb::NodeId inbox = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
    for (const MessageDraft& m : mails)
        store->addMessage(inbox, m);
    store->commit();
}

// The destination written as the source with `change` applied; the named
// properties are always set in the other order, so that the destination's
// name-to-id map gives them other ids than the source's.
using Change = std::function<void(std::vector<MessageDraft>&)>;

pstdiff::StoreDiff diffWith(
    const Change& change, const Change& sourceChange = [](auto&) {})
{
    testing_support::TempDir tmp;
    std::vector<MessageDraft> original = sourceMails();
    sourceChange(original);
    writeStore(tmp / "source.pst", std::move(original));
    // Built afresh and given the same sourceChange, so that apart from the order of named
    // properties only `change` can set the two stores apart.
    std::vector<MessageDraft> converted = sourceMails();
    sourceChange(converted);
    MessageDraft& alpha = converted[0];
    // Plain values are copied as they are and named ones from last to first. With the same order
    // in both stores, a comparison by bare id could pass as well and the tests would not notice.
    alpha.properties = [&] {
        pst::messaging::PropertyBag swapped;
        for (const auto& [t, v] : alpha.properties.values())
            swapped.set(t, v);
        const auto& named = alpha.properties.namedValues();
        for (auto it = named.rbegin(); it != named.rend(); ++it)
            swapped.setNamed(it->first, it->second);
        return swapped;
    }();
    change(converted);
    writeStore(tmp / "converted.pst", std::move(converted));
    // Only the source is read with the folder filter, as the converter would see it; the
    // destination is read in full, so whatever was written there takes part. Both reads finish
    // before tmp goes out of scope.
    return pstdiff::diffStores(pstdiff::readStore(QString::fromStdString((tmp / "source.pst").string()), true),
                               pstdiff::readStore(QString::fromStdString((tmp / "converted.pst").string()), false));
}

// The part of a finding the tests compare. Count, example item and values are left out.
struct Expected {
    Family family;
    Outcome outcome;
    PropertyId id;
};

// The result follows the order of the findings map: by family, then outcome, then property. A case
// that expects several findings must list them in that order, or the vectors compare unequal.
std::vector<Expected> findingsOutsideTheLists(const pstdiff::StoreDiff& diff)
{
    std::vector<Expected> found;
    for (const auto& [key, finding] : diff.findings)
        if (!finding.deliberate)
            found.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key).id});
    return found;
}

// EXPECT_EQ on the vectors needs this for their elements.
bool operator==(const Expected& a, const Expected& b)
{
    return a.family == b.family && a.outcome == b.outcome && a.id == b.id;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Expected; without it a failure would print raw bytes.
void PrintTo(const Expected& e, std::ostream* os)
{
    *os << pstdiff::familyName(e.family) << ' ' << pstdiff::outcomeName(e.outcome) << " 0x" << std::hex << e.id;
}

}  // namespace

TEST(Pstdiff, AFaithfulCopyIsCleanAndNamedPropertiesPairByName)
{
    const pstdiff::StoreDiff diff = diffWith([](std::vector<MessageDraft>&) {});
    EXPECT_TRUE(diff.clean()) << pstdiff::reportText(diff).toStdString();
    // Alpha and Beta. The message embedded in Alpha is compared as part of it and is no item of
    // its own.
    EXPECT_EQ(diff.pairedItems, 2);
    // Both named properties kept although the destination gave them other ids.
    EXPECT_EQ(diff.families[int(Family::Named)].kept, 2);
    // Lower bounds, not exact counts, so properties beyond those set in sourceMails do no harm.
    // Bob has four set, and more than 3 kept means at least as many arrived.
    EXPECT_GT(diff.families[int(Family::Recipient)].kept, 3);
    EXPECT_GT(diff.families[int(Family::Attachment)].kept, 1);
    // The inner mail has seven properties set, six from mail() and its importance; at least five
    // must be kept.
    EXPECT_GT(diff.families[int(Family::Embedded)].kept, 4);
}

// Each case makes one kind of difference and names the exact findings it must cause, so a finding
// too many fails just like one too few.
TEST(Pstdiff, FindsEachKindOfDifferenceInItsFamily)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<MessageDraft>&)> change;
        std::vector<Expected> expected;
        // Goes into both stores before `change` runs, for cases that need a starting value
        // sourceMails does not set.
        Change sourceChange = [](auto&) {};
    };
    // A named property is expected with id 0, because its numeric id differs between the stores
    // and cannot serve as its key.
    const Case cases[] = {
        {"lost", [](auto& m) { m[0].properties.remove(0x0017); }, {{Family::Tagged, Outcome::Lost, 0x0017}}},
        {"changed",
         [](auto& m) { m[0].properties.set(tag(0x0036, PropertyType::Integer32), PropertyValue::integer32(2)); },
         {{Family::Tagged, Outcome::Changed, 0x0036}}},
        {"added",
         [](auto& m) {
             // No source mail sets this property, so it exists in the destination alone and counts
             // as added.
             m[0].properties.set(tag(0x007D, PropertyType::String), PropertyValue::string(u"Received: by x"));
         },
         {{Family::Tagged, Outcome::Added, 0x007D}}},
        {"named changed",
         [](auto& m) { m[0].properties.setNamed(kNumericName, PropertyValue::integer32(6)); },
         {{Family::Named, Outcome::Changed, 0}}},
        {"recipient",
         [](auto& m) {
             // The address type stays "SMTP" on both sides, so the excuse for rewritten Exchange
             // addresses does not apply.
             m[0].recipients[0].properties.set(tag(0x3003, PropertyType::String),
                                               PropertyValue::string(u"robert@example.com"));
         },
         {{Family::Recipient, Outcome::Changed, 0x3003}}},
        {"attachment data",
         [](auto& m) {
             // Five bytes like the "hello" they replace, so the sizes agree and only comparing the
             // content can show the change.
             m[0].attachments[0].properties.set(tag(0x3701, PropertyType::Binary),
                                                PropertyValue::binary(pst::Bytes(5, std::byte{'x'})));
         },
         {{Family::Attachment, Outcome::Changed, 0x3701}}},
        {"embedded",
         [](auto& m) { m[0].attachments[1].embedded->properties.remove(0x0017); },
         {{Family::Embedded, Outcome::Lost, 0x0017}}},
        // Listed differences outside their condition are faults.
        {"search key of an address that was not rewritten",
         [](auto& m) {
             // The key turns from four 'A' bytes into four 'S' bytes while the address itself
             // stays the same, so the condition that would excuse a new key is not met.
             m[0].recipients[0].properties.set(tag(0x300B, PropertyType::Binary),
                                               PropertyValue::binary(pst::Bytes(4, std::byte{'S'})));
         },
         {{Family::Recipient, Outcome::Changed, 0x300B}},
         [](auto& m) {
             m[0].recipients[0].properties.set(tag(0x300B, PropertyType::Binary),
                                               PropertyValue::binary(pst::Bytes(4, std::byte{'A'})));
         }},
        {"flags beyond the sent state",
         [](auto& m) { m[1].properties.set(tag(0x0E07, PropertyType::Integer32), PropertyValue::integer32(0x3)); },
         {{Family::Tagged, Outcome::Changed, 0x0E07}},
         [](auto& m) { m[1].properties.set(tag(0x0E07, PropertyType::Integer32), PropertyValue::integer32(0x1)); }},
        {"HTML where the source holds one",
         [](auto& m) {
             // Both stores hold an HTML body here, so it cannot pass as one rendered from the RTF
             // for a source without any.
             m[0].properties.set(tag(0x1013, PropertyType::Binary),
                                 PropertyValue::binary(pst::Bytes(3, std::byte{'>'})));
             // Added together with the HTML, and likewise not excused once the source has its own
             // body.
             m[0].properties.set(tag(0x3FDE, PropertyType::Integer32), PropertyValue::integer32(65001));
         },
         {{Family::Tagged, Outcome::Changed, 0x1013}, {Family::Tagged, Outcome::Added, 0x3FDE}},
         [](auto& m) {
             m[0].properties.set(tag(0x1013, PropertyType::Binary),
                                 PropertyValue::binary(pst::Bytes(3, std::byte{'<'})));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pstdiff::StoreDiff diff = diffWith(c.change, c.sourceChange);
        EXPECT_FALSE(diff.clean());
        EXPECT_EQ(findingsOutsideTheLists(diff), c.expected) << pstdiff::reportText(diff).toStdString();
        // A difference inside an item must not cost it its partner; otherwise the item would be
        // reported as missing and the finding would say nothing about the property.
        EXPECT_TRUE(diff.missingItems.empty());
    }
}

TEST(Pstdiff, AnItemThatDidNotArriveIsNamedAndItsPropertiesCountAsLost)
{
    const pstdiff::StoreDiff diff = diffWith([](auto& m) { m.pop_back(); });
    EXPECT_FALSE(diff.clean());
    // ASSERT and not EXPECT, because the next line reads element 0.
    ASSERT_EQ(diff.missingItems.size(), 1u);
    EXPECT_EQ(diff.missingItems[0], QStringLiteral("Inbox: \"Beta\" (IPM.Note)"));
    EXPECT_EQ(diff.pairedItems, 1);
    // Beta has six properties set. Though there is no partner to compare it with, at least four of
    // them must show up as lost.
    EXPECT_GT(diff.families[int(Family::Tagged)].lost, 3);
}

TEST(Pstdiff, DeliberateDifferencesAreListedWithTheirReasonAndLeaveTheResultClean)
{
    // The second function prepares both stores and the first then edits the destination. The flags
    // start as 0x9 on both sides and become 0x1 in the copy, so only bit 0x8 differs; the case
    // above that sets bit 0x2 is a fault.
    const pstdiff::StoreDiff diff = diffWith(
        [](auto& m) {
            m[0].properties.set(tag(0x1013, PropertyType::Binary),
                                PropertyValue::binary(pst::Bytes(3, std::byte{'<'})));
            m[0].properties.set(tag(0x0E07, PropertyType::Integer32), PropertyValue::integer32(0x1));
        },
        [](auto& m) { m[0].properties.set(tag(0x0E07, PropertyType::Integer32), PropertyValue::integer32(0x9)); });
    EXPECT_TRUE(diff.clean()) << pstdiff::reportText(diff).toStdString();
    // One for the HTML body the source lacks, one for the flags.
    EXPECT_EQ(diff.families[int(Family::Tagged)].deliberate, 2);
    const QString report = pstdiff::reportText(diff);
    EXPECT_TRUE(report.contains(QStringLiteral("PidTagHtml: an HTML body is rendered from the RTF")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("PidTagMessageFlags"))) << report.toStdString();
}

// An Exchange recipient written with its SMTP address is listed; the same
// change of an SMTP recipient is not (see FindsEachKindOfDifferenceInItsFamily).
TEST(Pstdiff, TheExchangeToSmtpRewriteIsExcusedOnlyForExchangeAddresses)
{
    // Passed as the source change, so both stores hold the Exchange address at first and the
    // rewrite below touches the destination alone.
    const auto exchange = [](std::vector<MessageDraft>& m) {
        m[0].recipients[0].properties.set(tag(0x3002, PropertyType::String), PropertyValue::string(u"EX"));
        m[0].recipients[0].properties.set(tag(0x3003, PropertyType::String),
                                          PropertyValue::string(u"/o=Org/ou=Site/cn=Recipients/cn=bob"));
    };
    const pstdiff::StoreDiff diff = diffWith(
        [](std::vector<MessageDraft>& m) {
            m[0].recipients[0].properties.set(tag(0x3002, PropertyType::String), PropertyValue::string(u"SMTP"));
            m[0].recipients[0].properties.set(tag(0x3003, PropertyType::String),
                                              PropertyValue::string(u"bob@example.com"));
        },
        exchange);
    EXPECT_TRUE(diff.clean()) << pstdiff::reportText(diff).toStdString();
    // Address type and address are separate properties, so one rewritten recipient gives two
    // differences.
    EXPECT_EQ(diff.families[int(Family::Recipient)].deliberate, 2);
}

// Runs the built program to check its exit codes: 0 for no difference outside the lists, 1 when
// something differs or is missing, 2 when a store cannot be opened.
TEST(Pstdiff, ProgramExitsZeroOnlyWhenNothingOutsideTheListsDiffers)
{
    testing_support::TempDir tmp;
    writeStore(tmp / "a.pst", sourceMails());
    writeStore(tmp / "b.pst", sourceMails());
    std::vector<MessageDraft> less = sourceMails();
    less.pop_back();
    writeStore(tmp / "c.pst", std::move(less));
    const std::string program = testing_support::builtProgram("pstdiff").string();
    std::string out;
    EXPECT_EQ(testing_support::runProgram({program, (tmp / "a.pst").string(), (tmp / "b.pst").string()}, &out), 0)
        << out;
    // The report has to appear on a run without faults too, not just the exit code.
    EXPECT_NE(out.find("named"), std::string::npos) << out;
    EXPECT_EQ(testing_support::runProgram({program, (tmp / "a.pst").string(), (tmp / "c.pst").string()}, &out), 1)
        << out;
    EXPECT_NE(out.find("did not arrive: Inbox: \"Beta\" (IPM.Note)"), std::string::npos) << out;
    // none.pst is never written, so opening it fails.
    EXPECT_EQ(testing_support::runProgram({program, (tmp / "a.pst").string(), (tmp / "none.pst").string()}, &out), 2)
        << out;
}
