// A source's wastebasket goes into the destination's own, whatever either
// store calls it in its language: a new PST's "Deleted Items" takes the
// source's name, an existing PST's keeps its own, and no second one is made
// beside it. The same on the import server's road, where the folder's role
// travels with its name.
#include "engine/mail/eml_builder.h"
#include "engine/ost/message_store.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/writer/pst_import.h"
#include "testing/core_application.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;
namespace fs = std::filesystem;

namespace {

const QString kPortugueseWastebasket = QStringLiteral("Itens Exclu\u00eddos");

// A Portuguese store: its wastebasket "Itens Excluídos" holds four mails,
// its inbox one.
fs::path portugueseStore(const fs::path& dir)
{
    const fs::path file = dir / "portuguese.pst";
    const QString path = QString::fromStdString(file.string());
    const QDateTime date(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    {
        // The writer has to be gone before PstStore opens the same file, hence the inner block.
        TPSTImport writer(path);
        const rdo::Folder inbox = writer.AddFolderLevel(writer.GetRoot(), QStringLiteral("Caixa de Entrada"),
                                                        QStringLiteral("IPF.Note"));
        writer.AddMail(inbox, buildEml({"Ana", "ana@example.com", "kept", date, "x", {}}), {}, {}, nullptr, nullptr);
        writer.Close();
    }
    rdo::PstStore store(path);
    // Found by role, not by name, since the name is replaced just below. The handle stays in use
    // after the rename, and the four mails are saved by it. Without such a folder the empty path
    // returned stops the test at its source check.
    const std::optional<rdo::Folder> wastebasket = store.roleFolder(rdo::FolderRole::Wastebasket);
    if (!wastebasket)
        return {};
    store.renameFolder(*wastebasket, kPortugueseWastebasket);
    for (int i = 1; i <= 4; ++i) {
        rdo::Item mail(QStringLiteral("IPM.Note"));
        // importRfc822 is given one byte text, so the lines are joined with CRLF, as RFC 822
        // wants, and encoded as UTF-8.
        mail.importRfc822(buildEml({"Ana", "ana@example.com", QStringLiteral("apagado %1").arg(i), date, "x", {}})
                              .join(QStringLiteral("\r\n"))
                              .toUtf8());
        store.save(*wastebasket, mail);
    }
    store.close();
    return file;
}

// What is compared before and after a conversion. It holds copies only, so it outlives the store
// it was read from.
struct Wastebasket {
    QString name;
    int items = 0;
    QStringList subFolders;
    QStringList topFolders;  // every folder beside it too
};

// The store's wastebasket as libpff finds it, by the store's entry id of it.
std::optional<Wastebasket> wastebasketOf(const fs::path& file)
{
    TPSTFile store(QString::fromStdString(file.string()));
    TPSTFolder* root = store.Root();
    if (!root)
        return std::nullopt;
    std::optional<Wastebasket> found;
    QStringList top;
    for (int i = 0; i < root->FolderCount(); ++i) {
        TPSTFolder* folder = root->GetFolder(i);
        if (!folder)
            continue;
        // Taken before the kind is tested, so the wastebasket's own name is in the list as well;
        // the name counts in the test rely on that.
        top << folder->Name();
        if (folder->Kind() != TPSTFolderKind::fkTrash)
            continue;
        // Starts from a blank record: if two top folders were of this kind, the later one would be
        // reported.
        found.emplace();
        found->name = folder->Name();
        found->items = folder->ItemCount();
        for (int j = 0; j < folder->FolderCount(); ++j)
            if (TPSTFolder* sub = folder->GetFolder(j))
                found->subFolders << sub->Name();
    }
    // Filled in after the loop, because folders that follow the wastebasket belong in the list
    // too.
    if (found)
        found->topFolders = top;
    return found;
}

struct Road {
    const char* name;
    bool server;
    bool existing;  // into a PST Outlook made, with its own "Deleted Items"
};

constexpr Road kRoads[] = {
    {"into a new PST", false, false},
    {"into a new PST through halvex", true, false},
    {"into an existing PST", false, true},
    {"into an existing PST through halvex", true, true},
};

TEST(WastebasketRole, TheSourcesWastebasketGoesIntoTheDestinationsOwn)
{
    testing_support::ensureApplication();
    testing_support::TempDir dir;
    const fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    // The XDG rules want the runtime folder to be open to its owner alone.
    fs::permissions(runtime, fs::perms::owner_all);
    testing_support::ScopedEnv ownSocket("XDG_RUNTIME_DIR", runtime.string().c_str());
    const std::string tarvel = testing_support::builtProgram("tarvel").string();
    const fs::path outlookEmpty = testing_support::requireSharedFile("outlookpstrs_empty.pst");
    ASSERT_FALSE(outlookEmpty.empty());

    // Portuguese, French (an empty wastebasket) and Japanese (a contacts
    // folder inside it) stores.
    const std::vector<fs::path> sources = {portugueseStore(dir.path()),
                                           testing_support::requireSharedFile("ingestfile_testpst_fr.pst"),
                                           testing_support::requireSharedFile("hht_contacts_ja.pst")};
    // Counts on across the sources, so three sources by four roads give converted1.pst to
    // converted12.pst and no run meets an earlier result.
    int run = 0;
    for (const fs::path& source : sources) {
        ASSERT_FALSE(source.empty());
        const std::optional<Wastebasket> before = wastebasketOf(source);
        ASSERT_TRUE(before) << source;
        ASSERT_NE(before->name, QStringLiteral("Deleted Items")) << "the case needs another language";
        for (const Road& road : kRoads) {
            SCOPED_TRACE(source.filename().string() + " " + road.name);
            const fs::path destination = dir / ("converted" + std::to_string(++run) + ".pst");
            // Each such run gets a fresh copy; on the other roads the destination does not exist
            // yet.
            if (road.existing)
                fs::copy_file(outlookEmpty, destination);
            std::string output;
            {
                // Set only for the program's run: the block ends before the result is read back.
                testing_support::ScopedEnv bits("TARVEL_MAPI_BITS", road.server ? "32" : nullptr);
                ASSERT_EQ(testing_support::runProgram({tarvel, source.string(), destination.string()}, &output), 0)
                    << output;
            }
            const std::optional<Wastebasket> after = wastebasketOf(destination);
            ASSERT_TRUE(after);
            const QString expectedName = road.existing ? QStringLiteral("Deleted Items") : before->name;
            EXPECT_EQ(after->name.toStdString(), expectedName.toStdString());
            // Holds for an existing PST only while its own wastebasket starts empty: with one item
            // already there, the Portuguese case would give 5 instead of 4.
            EXPECT_EQ(after->items, before->items);
            EXPECT_EQ(after->subFolders, before->subFolders);
            // For the Portuguese store a new PST must show "Itens Excluídos" once and "Deleted
            // Items" not at all, an existing one the reverse. A second wastebasket made under the
            // other name would break one of the two counts.
            EXPECT_EQ(after->topFolders.count(before->name), road.existing ? 0 : 1)
                << after->topFolders.join(", ").toStdString();
            EXPECT_EQ(after->topFolders.count(QStringLiteral("Deleted Items")), road.existing ? 1 : 0)
                << after->topFolders.join(", ").toStdString();
            EXPECT_EQ(testing_support::readerFailures(destination), "");
        }
    }
}

}  // namespace
