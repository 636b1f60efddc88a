/*
 * Loads schemes from a temporary folder and compares the resulting element tree, written as names
 * with their children in brackets. The tests cover how includes are found, made conditional,
 * renamed and refused, and when the embedded resource stands in for a file. An include condition
 * and a name mapper are set on the loader and stay in force for later loads.
 */
#include "app/projectdata/scheme_loader.h"

#include "app/app_error.h"
#include "app/tests/scheme_test_support.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

using namespace app;
using app_test::childNames;
using app_test::writeText;

namespace {

class SchemeLoaderTest : public ::testing::Test {
protected:
    QString file(const std::string& name) const
    {
        return app_test::folderText(dir.path()) + QString::fromStdString(name);
    }

    // Returns a fixed text when the load succeeds, so that a missing error shows up as a plain
    // mismatch.
    std::string loadError(const std::string& name)
    {
        try {
            loader.load(file(name));
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }

    testing_support::TempDir dir;
    SchemeLoader loader;
};

TEST_F(SchemeLoaderTest, IncludesInsertEveryTopLevelElementInPlace)
{
    // "two.txt" leads to two.xml: the extension given does not matter. The content of two.xml
    // takes the place of the include, without its comment, and its own include is resolved as
    // well. Using two.xml a second time is no recursion, because the first use has ended.
    writeText(dir.path(), "main.xml",
              "<a/><include file=\"two.txt\"/><b><include file=\"three\"/></b><include file=\"two.xml\"/>");
    writeText(dir.path(), "two.xml", "<!-- two --><x/><y><include file=\"three\"/></y>");
    // Not beside the including file: found in Formats/.
    writeText(dir.path(), "Formats/three.xml", "<t1/><t2/>");
    const auto root = loader.load(file("main.xml"));
    EXPECT_EQ(childNames(*root), (QStringList{"a", "x", "y(t1,t2)", "b(t1,t2)", "x", "y(t1,t2)"}));
}

TEST_F(SchemeLoaderTest, ConditionalIncludes)
{
    // off.xml exists, so its absence from the results is due to the conditions alone. The include
    // of "on" without a condition applies both times, which is why "on" appears once at first and
    // twice later.
    writeText(dir.path(), "main.xml",
              "<include file=\"off\" if=\"Off\"/><include file=\"on\" if=\"On\"/><include file=\"on\"/>"
              "<include file=\"off\" if=\"Unknown\"/><end/>");
    writeText(dir.path(), "on.xml", "<on/>");
    writeText(dir.path(), "off.xml", "<off/>");
    // No test installed: no conditional include applies.
    EXPECT_EQ(childNames(*loader.load(file("main.xml"))), (QStringList{"on", "end"}));
    loader.setIncludeCondition([](const QString& property) { return property == QLatin1String("On"); });
    EXPECT_EQ(childNames(*loader.load(file("main.xml"))), (QStringList{"on", "on", "end"}));
}

TEST_F(SchemeLoaderTest, BracketedIncludeNamesAreMapped)
{
    writeText(dir.path(), "main.xml", "<include file=\"[format]\"/>");
    writeText(dir.path(), "pst.xml", "<pst/>");
    // Without a mapper the bracketed name is searched for as it stands, and the error repeats it.
    EXPECT_EQ(loadError("main.xml"), "Can not find include file [format]");
    loader.setIncludeNameMapper([](const QString& name) { return name == "[format]" ? QString("pst") : name; });
    EXPECT_EQ(childNames(*loader.load(file("main.xml"))), QStringList{"pst"});
}

TEST_F(SchemeLoaderTest, IncludeErrors)
{
    writeText(dir.path(), "missing.xml", "<a/><include file=\"nothere.xml\"/>");
    writeText(dir.path(), "self.xml", "<a/><include file=\"self.xml\"/>");
    writeText(dir.path(), "ping.xml", "<include file=\"pong\"/>");
    writeText(dir.path(), "pong.xml", "<p><include file=\"ping\"/></p>");
    writeText(dir.path(), "deep.xml", "<include file=\"Formats/self\"/>");
    // Includes itself from the subfolder. The name "self" is looked up beside the including file
    // first; had it led to the self.xml one folder up, the error would name "self.xml".
    writeText(dir.path(), "Formats/self.xml", "<include file=\"self\"/>");
    struct Case {
        std::string file;
        std::string error;
    };
    // The error names the include as written in the file that closes the loop: ping.xml includes
    // pong, and pong's include of "ping" is the one refused.
    for (const Case& c : {Case{"missing.xml", "Can not find include file nothere.xml"},
                          Case{"self.xml", "Can not include file recursively self.xml"},
                          Case{"ping.xml", "Can not include file recursively ping"},
                          Case{"deep.xml", "Can not include file recursively self"}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(loadError(c.file), c.error);
    }
}

TEST_F(SchemeLoaderTest, MissingSchemeWithoutResource)
{
    const std::string error = loadError("Nothing.xml");
    // With neither file nor resource the error names the resource, which is the base name in
    // capitals with XML added. Only this part of the text is checked.
    EXPECT_NE(error.find(": Can not load XML NOTHINGXML"), std::string::npos) << error;
}

TEST_F(SchemeLoaderTest, FileOnDiskWinsOverTheResource)
{
    // The program has a resource for this very name, so "own" can come only from the file.
    writeText(dir.path(), "TarvelConverter.xml", "<own/>");
    EXPECT_EQ(childNames(*loader.load(file("TarvelConverter.xml"))), QStringList{"own"});
}

TEST_F(SchemeLoaderTest, EmbeddedScheme)
{
    // This test fixes the content of the embedded scheme, so a change to its pages, filter or keys
    // has to be made here too.
    const auto root = loader.load(file("TarvelConverter.xml"));
    EXPECT_EQ(childNames(*root),
              (QStringList{"wizard(page,page,page,page)", "filter(item)", "cmd(key,key,key,key,key,key,key)"}));
    const foundation::TxmlNode* wizard = root->FindNode("wizard");
    // The loader leaves the bracketed caption as it is; the name mapper is for include names.
    EXPECT_EQ(wizard->GetValues("caption"), "[title]");
    QStringList pages;
    for (const auto& page : wizard->Nodes()) {
        // Nodes of other kinds are skipped, so the list holds the pages alone, in wizard order.
        if (page->IsName("page"))
            pages.append(page->GetValues("class") + "=" + page->GetValues("caption"));
    }
    EXPECT_EQ(pages, (QStringList{"SourceOST=Source OST", "SourceFolders=Folders", "DestinationPST=Destination",
                                  "ConvertProcess=Process..."}));
    EXPECT_EQ(root->FindNode("filter")->FindNode("item")->GetValues("ext"), "ost");
    QStringList keys;
    for (const auto& key : root->FindNode("cmd")->Nodes()) {
        if (key->IsName("key"))
            keys.append(key->GetValues("name") + ":" + key->GetValues("options"));
    }
    EXPECT_EQ(keys, (QStringList{"-kfs:ignore", "-do:ignore", "c:ignore", "ext:ignore", "-combine:ignore",
                                 "limit:ignore", "sort:ignore"}));
}

}  // namespace
