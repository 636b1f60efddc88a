/*
 * Starts the project data module in a temporary folder and checks what start-up sets up, what is
 * kept on disk and what the scheme decides. The fixture installs a scheme check, which Create
 * needs, and hands out a setup whose program and settings paths lie in that folder. A test that
 * wants its own scheme writes it to the XML folder before Create; otherwise the embedded one is
 * used. The scheme check, the message shower and the program's bus and timers are shared by the
 * whole process, so the tests put them back or check that they are gone.
 */
#include "app/projectdata/project_data.h"

#include "app/app_error.h"
#include "app/tests/scheme_test_support.h"
#include "foundation/xml/xml_ini_store.h"
#include "testing/core_application.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using namespace app;
using app_test::writeText;

namespace {

using testing_support::ensureApplication;

// A module whose include conditions and bracketed include names the scheme
// can use.
class BrandedProjectData : public TProjectData {
    Q_OBJECT
    Q_PROPERTY(bool WithTools READ withTools CONSTANT)
    Q_PROPERTY(int Level READ level CONSTANT)
public:
    using TProjectData::TProjectData;
    // The include conditions read these two by property name: true lets an include through, and a
    // level of 0 counts as false.
    bool withTools() const { return true; }
    int level() const { return 0; }
    // Maps just the one bracketed name; other names pass through unchanged, so plain includes such
    // as "tools" still find their files.
    QString IncludeName(const QString& name) const override { return name == "[brand]" ? "pellory" : name; }
};

// Counts the runs of the scheme check and notes whether the scheme it was given had a wizard, so a
// test can tell that start-up work was done and on what.
class ProjectDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        // The check is static and holds this fixture's address, so TearDown has to remove it
        // before the fixture is gone.
        TProjectData::setSchemeCheck([this](const TProjectData&, const foundation::TxmlNode& scheme) {
            ++checks;
            checkedWizard = scheme.FindNode("wizard") != nullptr;
        });
    }
    void TearDown() override { TProjectData::setSchemeCheck(nullptr); }

    TProjectDataSetup setup() const
    {
        // The program file is not created here; its path places the scheme folder at prog/XML, and
        // the data folder leads to config/Fennick/TarvelConverter for the settings.
        TProjectDataSetup s;
        s.programFile = QString::fromStdString((dir / "prog" / "tarvel").string());
        s.appDataFolder = QString::fromStdString((dir / "config").string());
        return s;
    }
    std::filesystem::path xmlFolder() const { return dir / "prog" / "XML"; }
    std::filesystem::path settingsFolder() const { return dir / "config" / "Fennick" / "TarvelConverter"; }

    testing_support::TempDir dir;
    int checks = 0;
    bool checkedWizard = false;
};

TEST_F(ProjectDataTest, StartsWithTheEmbeddedSchemeAndOwnsTheProgramBus)
{
    {
        // The inner block ends the module before the last three checks, which need its destructor
        // to have run.
        auto module = TProjectData::Create(setup());
        EXPECT_EQ(checks, 1);
        EXPECT_TRUE(checkedWizard);
        EXPECT_EQ(module->xmlFolder(), QString::fromStdString(xmlFolder().string()) + "/");
        EXPECT_TRUE(QFileInfo(QString::fromStdString(settingsFolder().string())).isDir());
        EXPECT_TRUE(module->FirstRun());
        // The first module becomes the one ProjectData() returns, and its bus and timers are the
        // program's. Making a second module below changes none of this.
        EXPECT_EQ(TProjectData::ProjectData(), module.get());
        EXPECT_EQ(&module->messageBus(), foundation::programMessageBus());
        EXPECT_EQ(&module->timers(), foundation::programTimers());

        // A second module shares the first one's bus and timers.
        auto second = TProjectData::Create(setup());
        EXPECT_EQ(&second->messageBus(), &module->messageBus());
        EXPECT_EQ(TProjectData::ProjectData(), module.get());
        // Ending the second module must leave the bus alone, since the first one still owns it.
        second.reset();
        EXPECT_NE(foundation::programMessageBus(), nullptr);

        EXPECT_THROW(TProjectData::CreateSlave()->messageBus(), Error);
        EXPECT_EQ(checks, 2);  // a slave does no start-up work
    }
    // With the owning module gone the bus, the timers and the module pointer are null again, so
    // the next test starts afresh.
    EXPECT_EQ(foundation::programMessageBus(), nullptr);
    EXPECT_EQ(foundation::programTimers(), nullptr);
    EXPECT_EQ(TProjectData::ProjectData(), nullptr);
}

TEST_F(ProjectDataTest, WithoutSchemeCheckStartUpFails)
{
    // Takes away the check that SetUp installed. Create must then throw, and the failed module may
    // leave neither a bus nor a module pointer behind.
    TProjectData::setSchemeCheck(nullptr);
    try {
        TProjectData::Create(setup());
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can not check tasks");
    }
    EXPECT_EQ(foundation::programMessageBus(), nullptr);
    EXPECT_EQ(TProjectData::ProjectData(), nullptr);
}

TEST_F(ProjectDataTest, SchemeIncludesUseTheModulesPropertiesAndNames)
{
    // WithTools is true, so tools.xml is included; Level is 0, so zero.xml is left out although it
    // exists. "[brand]" becomes "pellory", which is found in Formats/. That leaves wizard, tools
    // and pellory, in the order of the includes.
    writeText(xmlFolder(), "TarvelConverter.xml",
              "<wizard/><include file=\"tools\" if=\"WithTools\"/><include file=\"zero\" if=\"Level\"/>"
              "<include file=\"[brand]\"/>");
    writeText(xmlFolder(), "tools.xml", "<tools/>");
    writeText(xmlFolder(), "zero.xml", "<zero/>");
    writeText(xmlFolder(), "Formats/pellory.xml", "<pellory/>");
    auto module = TProjectData::Create<BrandedProjectData>(setup());
    EXPECT_EQ(app_test::childNames(*module->SchemeXML()), (QStringList{"wizard", "tools", "pellory"}));
}

TEST_F(ProjectDataTest, DefaultFolderIsKeptInTheDesktopSettings)
{
    {
        // The first module is gone before the second is made, so the folder name and the end of
        // FirstRun can have come only from the settings on disk.
        auto module = TProjectData::Create(setup());
        module->SetDefaultFolder("/home/user/mail");
    }
    auto module = TProjectData::Create(setup());
    EXPECT_FALSE(module->FirstRun());
    EXPECT_EQ(module->DefaultFolder(), "/home/user/mail");
}

// A settings file that cannot be read used to leave the program without
// settings for good: nothing was read and nothing saved again.
TEST_F(ProjectDataTest, UnreadableSettingsFileIsKeptAsBakAndANewOneStarted)
{
    const auto desktop = settingsFolder() / "desktop.xml";
    // A folder in place of the settings file cannot be read as a file. The folder inside it shows
    // later that the whole thing was moved to the .bak name with its content, not deleted and made
    // anew.
    std::filesystem::create_directories(desktop / "not a file");
    {
        auto module = TProjectData::Create(setup());
        ASSERT_NE(module->DesktopIni(), nullptr);
        module->SetDefaultFolder("/saved");
    }
    EXPECT_TRUE(std::filesystem::is_directory(settingsFolder() / "desktop.xml.bak" / "not a file"));
    ASSERT_TRUE(std::filesystem::is_regular_file(desktop));
    auto module = TProjectData::Create(setup());
    EXPECT_EQ(module->DefaultFolder(), "/saved");
}

TEST_F(ProjectDataTest, MessageShowPublicationsAreShown)
{
    auto module = TProjectData::Create(setup());
    QStringList shown;
    // The shower holds a reference to the local list, which is destroyed before the module, so it
    // is removed again before the test ends.
    TProjectData::setMessageShower(
        [&](const QString& text, int type) { shown.append(text + "/" + QString::number(type)); });
    module->messageBus().Publish("message.show", new TShowMessage{"Disk full", 2}, true);
    TProjectData::setMessageShower(nullptr);
    EXPECT_EQ(shown, QStringList{"Disk full/2"});
}

// The same fixture with a scheme on disk, which replaces the embedded one, and a module already
// started on it.
class ProjectDataSchemeTest : public ProjectDataTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because Create fails without the scheme check, and the
        // scheme file must be written before Create reads it.
        ProjectDataTest::SetUp();
        writeText(xmlFolder(), "TarvelConverter.xml",
                  "<wizard/>"
                  "<filter><item ext=\"ost\" primary=\"1\"/><item ext=\"pst;.msg\"/></filter>"
                  "<converters can_pause=\"True\" wizard=\"main\">"
                  "<convert value=\"pst\" name=\"PST file\"><alt value=\"outlook\"/></convert>"
                  "<convert value=\"eml\" name=\"Mail\" wizard=\"mail\" options=\"nopopup\"/>"
                  "</converters>");
        module = TProjectData::Create(setup());
    }
    std::unique_ptr<TProjectData> module;
};

TEST_F(ProjectDataSchemeTest, AcceptableFilesFollowTheFilterItems)
{
    // The shortcut is a text file holding the path of its target, and the resolver simply reads
    // it. box.lnk is acceptable because its target real.OST has an accepted extension; the target
    // itself need not exist.
    writeText(dir.path(), "box.lnk", (dir / "real.OST").string());
    module->setShortcutResolver([](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    });
    struct Case {
        QString file;
        bool acceptable;
    };
    // Extensions match without regard to case, and a filter item may list several, with or without
    // the dot: "pst;.msg" accepts both a.pst and a.msg.
    for (const Case& c : {Case{"a.OST", true}, Case{"a.msg", true}, Case{"a.pst", true}, Case{"a.txt", false},
                          Case{"noext", false}, Case{QString::fromStdString((dir / "box.lnk").string()), true}}) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(module->IsFileAcceptable(c.file), c.acceptable);
    }
    foundation::TFileList list;
    for (const char* name : {"/in/a.pst", "/in/b.ost", "/in/c.OST", "/in/d.msg"})
        list.Add(name);
    // The "ost" item is marked primary, so of the four files just b.ost and c.OST are left in the
    // selection.
    module->RefilterList(list);
    EXPECT_EQ(list.GetStringList(true), (QStringList{"/in/b.ost", "/in/c.OST"}));
}

TEST_F(ProjectDataSchemeTest, ConvertTypesAndWizards)
{
    struct Case {
        QString given;
        QString value;
        QString wizard;
    };
    for (const Case& c : {Case{"PST", "pst", "main"}, Case{"outlook", "pst", "main"}, Case{"eml", "eml", "mail"},
                          Case{"other", "other", ""}}) {
        SCOPED_TRACE(c.given.toStdString());
        // The value is changed in place: "PST" becomes "pst" and the alternative name "outlook"
        // also becomes "pst", while an unknown "other" stays as it is.
        QString value = c.given;
        module->PropertyGetConvertType(nullptr, value);
        EXPECT_EQ(value, c.value);
        // "pst" names no wizard of its own and gets "main" from the converters element; "eml" has
        // its own, "mail". An unknown type gets an empty name.
        EXPECT_EQ(module->FindWizard(value), c.wizard);
    }
    EXPECT_TRUE(module->CanPause());
}

TEST_F(ProjectDataSchemeTest, RegistrationWritesTheConverterKey)
{
    module->UpdateRegistry();
    // The registry is an XML file here, read back through a store of its own to see what was
    // really written.
    const auto registry = foundation::TXMLIni::Create(module->registryFileName());
    bool opened = false;
    ASSERT_TRUE(registry->OpenKey("Software\\Fennick\\Converter\\TarvelConverter", false, opened) && opened);
    qint32 version = 0;
    QString filterFrom, convertTo, appPath;
    EXPECT_TRUE(registry->ReadInteger("Version", 0, version));
    EXPECT_TRUE(registry->ReadString("FilterFrom", {}, filterFrom));
    EXPECT_TRUE(registry->ReadString("ConvertTo", {}, convertTo));
    EXPECT_TRUE(registry->ReadString("AppPath", {}, appPath));
    EXPECT_EQ(version, 2);
    // The extensions of both filter items are joined as written, each closed by a semicolon. In
    // ConvertTo the "eml" type is missing because of its "nopopup" option.
    EXPECT_EQ(filterFrom, "ost;pst;.msg;");
    EXPECT_EQ(convertTo, "PST file:pst;");
    EXPECT_TRUE(appPath.endsWith("/prog/tarvel"));
}

TEST_F(ProjectDataTest, EmbeddedSchemeRegistersNothing)
{
    auto module = TProjectData::Create(setup());
    // The embedded scheme has no converters element, so no registry file is made, pausing is off
    // and the list keeps its one file.
    module->UpdateRegistry();
    EXPECT_FALSE(QFileInfo::exists(module->registryFileName()));
    EXPECT_FALSE(module->CanPause());
    foundation::TFileList list;
    list.Add("/in/a.pst");
    module->RefilterList(list);
    EXPECT_EQ(list.Count(), 1);
    // Starts with a text so that the check below proves CanConvertFiles clears it when no file is
    // refused.
    QString invalid = "x";
    EXPECT_TRUE(module->CanConvertFiles(list, invalid));
    EXPECT_EQ(invalid, QString());
}

}  // namespace

#include "project_data_module_test.moc"
