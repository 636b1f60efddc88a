/*
 * Runs the scheme check on small schemes and compares the text it reports. Wizard and layout
 * errors go to a callback, while a convert type without a task is thrown as an Error; the fixture
 * joins both into one string. The registries are filled by each test, so it decides which pages,
 * classes and tasks exist. The last fixture installs the check as a start-up hook and goes through
 * TProjectData::Create instead.
 */
#include "app/projectdata/scheme_check.h"

#include "app/app_error.h"
#include "app/projectdata/project_data.h"
#include "app/tests/scheme_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

using namespace app;
using app_test::writeText;

namespace {

// Registries filled by the test, as the page, class and task registries of
// the program fill the real ones.
class FakeRegistries : public ISchemeRegistries {
public:
    // These four are the pages the embedded scheme uses, so that scheme passes without further
    // set-up.
    QSet<QString> pages{"SourceOST", "SourceFolders", "DestinationPST", "ConvertProcess"};
    QSet<QString> classes;
    QHash<QString, int> convertTypes;  // value -> task number; null mapper when empty
    QSet<int> tasks;

    bool hasPageClass(const QString& name) const override { return pages.contains(name); }
    bool hasClass(const QString& name) const override { return classes.contains(name); }
    bool hasTask(int convertType) const override { return tasks.contains(convertType); }
    std::unique_ptr<IConvertTypeMapper> createConvertTypeMapper() const override
    {
        struct Mapper : IConvertTypeMapper {
            QHash<QString, int> types;
            // A value that is not in the table gives -1, which no test registers as a task.
            int taskNumber(const QString& value) override { return types.value(value, -1); }
        };
        if (convertTypes.isEmpty())
            return nullptr;
        auto mapper = std::make_unique<Mapper>();
        // The mapper gets its own copy of the table and does not depend on the registries after
        // this.
        mapper->types = convertTypes;
        return mapper;
    }
};

class SchemeCheckTest : public ::testing::Test {
protected:
    QString xmlFolder() const { return app_test::folderText(dir.path()); }

    // The wizard error shown, "" when none; a converter error is returned
    // after "throws: ".
    std::string check(const std::string& scheme)
    {
        // Each call overwrites the same file, so one test can check several schemes in turn.
        writeText(dir.path(), "Tarvel.xml", scheme);
        const auto root = loader.load(xmlFolder() + "Tarvel.xml");
        return checkRoot(*root);
    }
    std::string checkRoot(const foundation::TxmlNode& root)
    {
        // The name "Tarvel" is what the messages build their file name from, whatever file the
        // root was loaded from.
        const TSchemeCheck check(registries, loader, xmlFolder(), "Tarvel");
        QString shown;
        try {
            check.CheckTasks(root, [&](const QString& message) { shown = message; });
        } catch (const Error& e) {
            // A message shown before the throw is kept in front, so a test can see that both
            // happened and in which order.
            return shown.toStdString() + "throws: " + e.what();
        }
        return shown.toStdString();
    }
    std::string file(const std::string& name) { return xmlFolder().toStdString() + name; }

    testing_support::TempDir dir;
    SchemeLoader loader;
    FakeRegistries registries;
};

TEST_F(SchemeCheckTest, EmbeddedSchemePasses)
{
    // There is no such file in the temporary folder, so the loader takes the embedded scheme.
    // Removing one of its pages from the registry then makes the same scheme fail.
    const auto root = loader.load(xmlFolder() + "TarvelConverter.xml");
    EXPECT_EQ(checkRoot(*root), "");
    registries.pages.remove("SourceFolders");
    EXPECT_EQ(checkRoot(*root), "Page SourceFolders not exists\rXML: " + file("Tarvel.xml"));
}

TEST_F(SchemeCheckTest, WizardErrors)
{
    // "Browser" and "ToolOptions" are known classes; "Info" and "Nope" in the cases below are not.
    registries.classes = {"Browser", "ToolOptions"};
    writeText(dir.path(), "nowizard.xml", "<other/>");
    writeText(dir.path(), "tool.xml", "<wizard><page class=\"SourceOST\"/></wizard>");
    writeText(dir.path(), "badtool.xml", "<wizard><page class=\"Missing\"/></wizard>");
    struct Case {
        const char* name;
        std::string scheme;
        std::string shown;
    };
    // A page is looked for in nested categories too, even under a condition such as "x=y". Without
    // a wizard element the converters' wizard attribute names the file to check, and an empty
    // attribute counts as none. For a tool the message names the tool's own file, badtool.xml, not
    // the main scheme.
    const Case cases[] = {
        {"unknown page", "<wizard><page class=\"SourceOST\"/><page class=\"Unknown\"/></wizard>",
         "Page Unknown not exists\rXML: " + file("Tarvel.xml")},
        {"unknown page in a category",
         "<wizard><category if=\"x=y\"><category><page class=\"Deep\"/></category></category></wizard>",
         "Page Deep not exists\rXML: " + file("Tarvel.xml")},
        {"no wizard", "<filter/>", "No wizard found\rXML: " + file("Tarvel.xml")},
        {"converters without wizard", "<converters wizard=\"\"/>", "No wizard found\rXML: " + file("Tarvel.xml")},
        {"wizard file without wizard", "<converters wizard=\"nowizard\"/>", "No wizard found: " + file("nowizard.xml")},
        {"wizard file", "<converters wizard=\"tool\"/>", ""},
        {"missing wizard file", "<converters wizard=\"absent\"/>", "ABSENTXML"},
        {"unknown layout class", "<wizard/><layout><browse name=\"Browser\"/><info name=\"Info\"/></layout>",
         "No class found: Info"},
        {"tool without wizard", "<wizard/><layout><tools><tool wizard=\"nowizard\"/></tools></layout>",
         "Can not find wizard for tool\rnowizard"},
        {"tool with unknown page", "<wizard/><layout><tools><tool wizard=\"badtool\"/></tools></layout>",
         "Page Missing not exists\rXML: " + file("badtool.xml")},
        {"tool properties",
         "<wizard/><layout><tools><tool wizard=\"tool\" properties=\"ToolOptions\"/>"
         "<tool wizard=\"tool\" properties=\"Nope\"/></tools></layout>",
         "Tools properties class not found\rNope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = check(c.scheme);
        // The full text is the loader's and longer than the case gives, so just the resource name
        // made from "absent" is looked for.
        if (std::string(c.name) == "missing wizard file")
            EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        else
            EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(SchemeCheckTest, ConvertTypesNeedTasks)
{
    // "eml" is in neither table below and would map to -1; its "noconv" option is what exempts it
    // from needing a task.
    const std::string scheme =
        "<wizard/><converters><convert value=\"pst\"/><convert value=\"eml\" options=\"nopopup,noconv\"/>"
        "<convert value=\"msg\"/></converters>";
    // Without an options class nothing is checked.
    EXPECT_EQ(check(scheme), "");
    // "pst" maps to task 1, which is registered, and "msg" to 2, which is not, so "msg" is the one
    // reported. Adding task 2 makes the scheme pass.
    registries.convertTypes = {{"pst", 1}, {"msg", 2}};
    registries.tasks = {1};
    EXPECT_EQ(check(scheme), "throws: Can not find convert task for msg");
    registries.tasks = {1, 2};
    EXPECT_EQ(check(scheme), "");
}

TEST_F(SchemeCheckTest, ConverterCheckRunsAfterAWizardError)
{
    registries.convertTypes = {{"pst", 1}};
    // The page error is shown and does not stop the check; "pst" maps to task 1, no task is
    // registered, and the throw follows.
    EXPECT_EQ(check("<wizard><page class=\"X\"/></wizard><converters><convert value=\"pst\"/></converters>"),
              "Page X not exists\rXML: " + file("Tarvel.xml") + "throws: Can not find convert task for pst");
}

}  // namespace

namespace {

// The check as the program installs it: every new project data module runs it
// on its scheme at start-up.
class InstalledTaskCheckTest : public ::testing::Test {
protected:
    // The installed check refers to this fixture's registries and message list, so it must be
    // removed before they are destroyed.
    void TearDown() override { TProjectData::setSchemeCheck(nullptr); }

    TProjectDataSetup setup() const
    {
        TProjectDataSetup s;
        s.programFile = QString::fromStdString((dir / "tarvel").string());
        s.appDataFolder = QString::fromStdString((dir / "config").string());
        return s;
    }
    std::string xmlFile() const { return (dir / "XML" / "TarvelConverter.xml").string(); }

    testing_support::TempDir dir;
    FakeRegistries registries;
    QStringList shown;
};

TEST_F(InstalledTaskCheckTest, StartUpChecksTheScheme)
{
    // The hook stays in place for the three starts below, each of which reads the scheme file as
    // it is at that moment.
    InstallTaskCheck(registries, [this](const QString& message) { shown.append(message); });
    TProjectData::Create(setup());  // the embedded scheme
    EXPECT_TRUE(shown.isEmpty());

    writeText(dir / "XML", "TarvelConverter.xml", "<wizard><page class=\"SourceOST\"/><page class=\"Nope\"/></wizard>");
    // A wizard error is only shown: Create returns and start-up goes on.
    TProjectData::Create(setup());
    EXPECT_EQ(shown, QStringList{QString::fromStdString("Page Nope not exists\rXML: " + xmlFile())});

    writeText(dir / "XML", "TarvelConverter.xml", "<wizard/><converters><convert value=\"zip\"/></converters>");
    // Filling the table turns the converter check on. "zip" maps to task 7, the task set is empty,
    // and this time the error leaves Create.
    registries.convertTypes = {{"zip", 7}};
    try {
        TProjectData::Create(setup());
        FAIL() << "start-up went on";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can not find convert task for zip");
    }
}

}  // namespace
