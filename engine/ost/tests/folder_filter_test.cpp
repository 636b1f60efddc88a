#include "engine/ost/folder_filter.h"

#include "engine/ost/libpff_api.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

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
    const FolderFacts facts{c.itemType, QString::fromUtf8(c.containerClass), c.name, c.subFolders};
    EXPECT_EQ(acceptFolder(facts), c.expected);
}

const QString kName = QStringLiteral("Folder");

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderFilter,
    ::testing::Values(
        FilterCase{"mail", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", kName, 0, SubFolderKind::Mail},
        FilterCase{"empty class is mail", std::nullopt, "", kName, 0, SubFolderKind::Mail},
        FilterCase{"imap", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Imap", kName, 0, SubFolderKind::Mail},
        FilterCase{"store item", LIBPFF_ITEM_TYPE_UNDEFINED, "IPF.StoreItem.Foo", kName, 0, SubFolderKind::Mail},
        FilterCase{"contacts", LIBPFF_ITEM_TYPE_CONTACT, "IPF.Contact", kName, 0, SubFolderKind::Contact},
        FilterCase{"calendar", LIBPFF_ITEM_TYPE_APPOINTMENT, "IPF.Appointment", kName, 0,
                   SubFolderKind::Appointment},
        FilterCase{"tasks by type", LIBPFF_ITEM_TYPE_TASK, "IPF.Task", kName, 0, std::nullopt},
        FilterCase{"notes by class", std::nullopt, "IPF.StickyNote", kName, 0, std::nullopt},
        FilterCase{"journal by class", LIBPFF_ITEM_TYPE_UNDEFINED, "IPF.Journal", kName, 0, std::nullopt},
        FilterCase{"class compares case-sensitively", LIBPFF_ITEM_TYPE_EMAIL, "ipf.note", kName, 0, std::nullopt},
        FilterCase{"unreadable name", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", std::nullopt, 0, std::nullopt},
        FilterCase{"empty name", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", QString(""), 0, SubFolderKind::Mail},
        FilterCase{"sync folder", LIBPFF_ITEM_TYPE_EMAIL, "IPF.Note", QStringLiteral("MS-OLK-BGPooledSearchFolder"),
                   3, std::nullopt},
        FilterCase{"empty IPM container", std::nullopt, "", QStringLiteral("IPM_COMMON_VIEWS"), 0, std::nullopt},
        FilterCase{"IPM container with folders", std::nullopt, "", QStringLiteral("IPM_SUBTREE"), 2,
                   SubFolderKind::Mail}),
    [](const auto& info) {
        std::string name = info.param.label;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

}  // namespace
