// Folders the converter leaves out for what they hold (tasks, notes, the
// journal, hidden contact folders) are named to the user with their item
// counts, as notes: no error, no warning, nothing less reported as converted.

#include "engine/converter/tarvel_converter.h"
#include "engine/options/tarvel_properties.h"
#include "testing/core_application.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace engine;
namespace fs = std::filesystem;
using options::TLogInfo;

namespace {

struct LeftOutCase {
    bool ost;
    const char* file;
    std::vector<const char*> expected;  // patterns each of which one named folder matches
};

TEST(LeftOutFoldersData, EachIsNamedWithItsItemCountAsANote)
{
    const LeftOutCase cases[] = {
        {false,
         "aranetic_unsent_email.pst",
         {"^Tasks: 0 items not converted: task folders are not taken$",
          "^Notes: 0 items not converted: note folders are not taken$",
          "^Journal: 0 items not converted: journal folders are not taken$",
          // Beside the top of the store, not below it.
          "^Freebusy Data: 1 item not converted: folders outside the top of the store are not taken$"}},
        {true,
         "pstextractortest@outlook.com.ost",
         {"^Tasks: \\d+ items? not converted: task folders are not taken$",
          "^Contacts\\\\Recipient Cache: \\d+ items? not converted: hidden contact folders are not taken$",
          // A left-out folder's sub-folders go with it and are named in its line.
          "^Yammer Root: 0 items not converted, with its 3 sub-folders \\(Inbound: 0 items, Outbound: 0 items, "
          "Feeds: 0 items\\): folders of the class \\S+ are not taken$",
          // The top of an OST's store lies two levels down.
          "^Root - Mailbox\\\\Shortcuts: \\d+ items? not converted: folders outside the top of the store are not "
          "taken$",
          // Sub-folders at every depth, by their path below it.
          "^Root - Public: 0 items not converted, with its 4 sub-folders \\(IPM_SUBTREE: 0 items, NON_IPM_SUBTREE: 0 "
          "items, NON_IPM_SUBTREE\\\\EFORMS REGISTRY: 0 items, NON_IPM_SUBTREE\\\\EFORMS REGISTRY\\\\Organization "
          "Forms: 0 "
          "items\\): folders outside the top of the store are not taken$"}},
    };
    testing_support::ensureApplication();
    for (const LeftOutCase& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path source = c.ost ? testing_support::requireOstFile(c.file)
                                      : testing_support::requireSharedFile(c.file);
        ASSERT_FALSE(source.empty());
        testing_support::TempDir dir;
        TTarvelProperties options;
        options.SetOSTFileName(QString::fromStdString(source.string()));
        options.SetDestination(QString::fromStdString((dir / "converted.pst").string()));
        TTarvelConverter converter(&options, [](const QString& path) { return std::make_unique<TPSTImport>(path); });
        QStringList named;
        converter.OnFolderLeftOut = [&named](TTarvelConverter&, const QString& text) { named.append(text); };
        QStringList notes;
        QStringList errorsAndWarnings;
        options.OnLog = [&](options::TCustomProperties&, TLogInfo info, const QString& file, const QString& msg) {
            if (info == TLogInfo::liMessage)
                notes.append(file + QStringLiteral(": ") + msg);
            else if (info == TLogInfo::liError || info == TLogInfo::liWarning)
                errorsAndWarnings.append(msg);
        };
        const int successesBefore = options.LogInfoCount(TLogInfo::liSuccess);
        ASSERT_TRUE(converter.Execute());
        options.OnLog = nullptr;
        for (const char* pattern : c.expected) {
            const QRegularExpression re(QString::fromLatin1(pattern));
            EXPECT_EQ(named.filter(re).size(), 1) << pattern << " in:\n" << named.join(QLatin1Char('\n')).toStdString();
        }
        // The log says the same, as notes only.
        for (const QString& text : named)
            EXPECT_TRUE(notes.contains(text)) << text.toStdString();
        EXPECT_TRUE(errorsAndWarnings.filter(QStringLiteral("not converted:")).isEmpty())
            << errorsAndWarnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(options.LogInfoCount(TLogInfo::liSuccess), successesBefore);
    }
}

}  // namespace
