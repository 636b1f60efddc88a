/*
 * Checks which folders are taken, as which kind, and what is said about those left out.
 * acceptFolder and leftOutReason judge the same facts: item type, container class, name and number
 * of sub-folders. leftOutText then turns a reason and the item counts into the line a user reads.
 * The two tables overlap, so a change to the filter may need a matching change to the reasons.
 */
#include "engine/ost/folder_filter.h"

#include "engine/ost/libpff_api.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// An empty itemType or name stands for a fact that could not be had, which differs from an empty
// string. An empty expected means that the folder is left out.
struct FilterCase {
    const char* label;
    std::optional<std::uint8_t> itemType;
    const char* containerClass;
    std::optional<QString> name;
    int subFolders;
    std::optional<SubFolderKind> expected;
};

class FolderFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FolderFilter, KeepsMailContactsAndAppointmentsOnly)
{
    const FilterCase& c = GetParam();
    // The facts are filled by position, so this order must follow the members of FolderFacts.
    const FolderFacts facts{c.itemType, QString::fromUtf8(c.containerClass), c.name, c.subFolders};
    EXPECT_EQ(acceptFolder(facts), c.expected);
}

// A plain name that matches no name rule, so type and class decide the rows that use it.
const QString kName = QStringLiteral("Folder");

// Several rows differ in one fact to show which one decides. An absent name is refused, while an
// empty one is kept. An IPM_ name is refused with no sub-folders but kept as mail with two,
// whereas the MS-OLK- folder is refused even with three.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderFilter,
    ::testing::Values(
        FilterCase{"mail", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", kName, 0, SubFolderKind::Mail},
        FilterCase{"empty class is mail", std::nullopt, "", kName, 0, SubFolderKind::Mail},
        FilterCase{"imap", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Imap", kName, 0, SubFolderKind::Mail},
        FilterCase{"store item", LIBPFF_ITEM_TYPE_UNDEFINED, "IPF.StoreItem.Foo", kName, 0, SubFolderKind::Mail},
        FilterCase{"contacts", LIBPFF_ITEM_TYPE_CONTACT, "IPF.Contact", kName, 0, SubFolderKind::Contact},
        FilterCase{"calendar", LIBPFF_ITEM_TYPE_APPOINTMENT, "IPF.Appointment", kName, 0, SubFolderKind::Appointment},
        FilterCase{"tasks by type", LIBPFF_ITEM_TYPE_TASK, "IPF.Task", kName, 0, std::nullopt},
        FilterCase{"notes by class", std::nullopt, "IPF.StickyNote", kName, 0, std::nullopt},
        FilterCase{"journal by class", LIBPFF_ITEM_TYPE_UNDEFINED, "IPF.Journal", kName, 0, std::nullopt},
        FilterCase{"class compares case-sensitively", LIBPFF_ITEM_TYPE_EMAIL, "ipf.note", kName, 0, std::nullopt},
        FilterCase{"unreadable name", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", std::nullopt, 0, std::nullopt},
        FilterCase{"empty name", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", QString(""), 0, SubFolderKind::Mail},
        FilterCase{"sync folder", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", QStringLiteral("MS-OLK-BGPooledSearchFolder"), 3,
                   std::nullopt},
        FilterCase{"empty IPM container", std::nullopt, "", QStringLiteral("IPM_COMMON_VIEWS"), 0, std::nullopt},
        FilterCase{"IPM container with folders", std::nullopt, "", QStringLiteral("IPM_SUBTREE"), 2,
                   SubFolderKind::Mail}),
    [](const auto& info) {
        // Test names may not hold blanks or hyphens, so "empty class is mail" becomes
        // empty_class_is_mail. Labels must still differ after this, since duplicate names are
        // rejected.
        std::string name = info.param.label;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// An empty reason has two meanings here: the folder is taken, or it is left out without a word.
// The caller can't tell them apart from this value alone.
TEST(FolderLeftOut, NamesWhatIsLeftOutForWhatItHolds)
{
    // The journal row has an empty class, which would pass as mail, so its type alone gives the
    // reason. The recipient cache is the reverse: its type and the start of its class are those of
    // contacts, yet the longer class hides it.
    const struct {
        const char* label;
        std::optional<std::uint8_t> itemType;
        const char* containerClass;
        std::optional<QString> name;
        std::optional<QString> reason;
    } cases[] = {
        {"tasks", LIBPFF_ITEM_TYPE_TASK, "IPF.Task", kName, QStringLiteral("task folders are not taken")},
        {"notes by class", std::nullopt, "IPF.StickyNote", kName, QStringLiteral("note folders are not taken")},
        {"journal by type", LIBPFF_ITEM_TYPE_ACTIVITY, "", kName, QStringLiteral("journal folders are not taken")},
        {"recipient cache", LIBPFF_ITEM_TYPE_CONTACT, "IPF.Contact.RecipientCache", QStringLiteral("Recipient Cache"),
         QStringLiteral("hidden contact folders are not taken")},
        {"other class", std::nullopt, "IPF.Configuration", kName,
         QStringLiteral("folders of the class IPF.Configuration are not taken")},
        // Taken folders, and Outlook's internal ones, are not named.
        {"mail", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", kName, std::nullopt},
        {"contacts", LIBPFF_ITEM_TYPE_CONTACT, "IPF.Contact", kName, std::nullopt},
        {"sync folder", LIBPFF_ITEM_TYPE_TASK, "IPF.Task", QStringLiteral("MS-OLK-Sync"), std::nullopt},
        {"empty IPM container", std::nullopt, "", QStringLiteral("IPM_COMMON_VIEWS"), std::nullopt},
        {"unreadable name", LIBPFF_ITEM_TYPE_TASK, "IPF.Task", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The last fact, the number of sub-folders, is 0 for all rows; the empty IPM container
        // relies on it.
        EXPECT_EQ(leftOutReason({c.itemType, QString::fromUtf8(c.containerClass), c.name, 0}), c.reason);
    }
    // The first argument is the path to print, and the record brings the folder's own name, item
    // count, reason and sub-folders. With no sub-folders the line has no bracketed part.
    EXPECT_EQ(leftOutText(QStringLiteral("Tasks"),
                          {QStringLiteral("Tasks"), 2, QStringLiteral("task folders are not taken"), {}}),
              QStringLiteral("Tasks: 2 items not converted: task folders are not taken"));
    // The line shows the full path, not the bare name in the record, and one item takes the
    // singular.
    EXPECT_EQ(leftOutText(QStringLiteral("Inbox\\Notes"),
                          {QStringLiteral("Notes"), 1, QStringLiteral("note folders are not taken"), {}}),
              QStringLiteral("Inbox\\Notes: 1 item not converted: note folders are not taken"));
    // The folders below go with it, each named in its line.
    EXPECT_EQ(
        leftOutText(
            QStringLiteral("Tasks"),
            {QStringLiteral("Tasks"), 0, QStringLiteral("task folders are not taken"), {{QStringLiteral("Old"), 1}}}),
        QStringLiteral("Tasks: 0 items not converted, with its sub-folder (Old: 1 item): task folders are not "
                       "taken"));
    // With more than one sub-folder the line gives their number and lists them with commas.
    // Feeds\Old is named relative to the folder left out, and sub-folders with no items are listed
    // too.
    EXPECT_EQ(
        leftOutText(QStringLiteral("Yammer Root"), {QStringLiteral("Yammer Root"),
                                                    0,
                                                    QStringLiteral("folders of the class IPF are not taken"),
                                                    {{QStringLiteral("Feeds"), 2}, {QStringLiteral("Feeds\\Old"), 0}}}),
        QStringLiteral("Yammer Root: 0 items not converted, with its 2 sub-folders (Feeds: 2 items, Feeds\\Old: "
                       "0 items): folders of the class IPF are not taken"));
}

}  // namespace
