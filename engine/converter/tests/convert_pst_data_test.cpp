// Every real OST and every shared PST converted through the real writer into
// a new PST; both read back by libpff's pffexport and compared item by item,
// and the result checked by pstcheck and readpst.
#include "engine/converter/tarvel_converter.h"

#include "engine/converter/tests/store_comparison.h"
#include "engine/options/tarvel_properties.h"
#include "engine/ost/pst_folder.h"
#include "engine/writer/tests/writer_fakes.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>

using namespace engine;
namespace fs = std::filesystem;

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "convert_pst_data_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

struct Source {
    bool ost = false;
    std::string name;
};

const char* const kRealOsts[] = {"pstextractortest@outlook.com.ost", "pstextractortestpdf@outlook.com.ost"};

// The table: the real OSTs by name, the shared PSTs as the folder lists them
// (a missing file fails below, in EveryTestFileIsThere or in the case).
std::vector<Source> sources()
{
    std::vector<Source> list;
    for (const char* name : kRealOsts)
        list.push_back({true, name});
    std::vector<std::string> psts;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(testing_support::sharedTestData(), ec))
        if (entry.path().extension() == ".pst")
            psts.push_back(entry.path().filename().string());
    std::sort(psts.begin(), psts.end());
    for (const std::string& name : psts)
        list.push_back({false, name});
    return list;
}

std::string caseName(const ::testing::TestParamInfo<Source>& info)
{
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

void checkReaders(const fs::path& destination)
{
    EXPECT_EQ(writer_test::readerFailures(destination), "");
}

class ConvertStore : public ::testing::TestWithParam<Source> {};

TEST_P(ConvertStore, EveryItemSurvivesAndTheReadersAcceptTheResult)
{
    ensureApplication();
    const fs::path source = GetParam().ost ? testing_support::requireOstFile(GetParam().name)
                                           : testing_support::requireSharedFile(GetParam().name);
    ASSERT_FALSE(source.empty());
    testing_support::TempDir dir;
    const fs::path destination = dir / "converted.pst";

    TTarvelProperties options;
    options.SetOSTFileName(QString::fromStdString(source.string()));
    options.SetDestination(QString::fromStdString(destination.string()));
    TTarvelConverter converter(&options, [](const QString& path) { return std::make_unique<TPSTImport>(path); });
    try {
        ASSERT_TRUE(converter.Execute());
    } catch (const std::exception& e) {
        FAIL() << "the conversion failed: " << e.what();
    }
    EXPECT_EQ(converter.ItemErrors(), 0);

    fs::create_directories(dir / "before");
    fs::create_directories(dir / "after");
    const converter_test::ExportTree before = ost_test::readExport(ost_test::runPffExport(source, dir / "before"));
    const converter_test::ExportTree after = ost_test::readExport(ost_test::runPffExport(destination, dir / "after"));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());

    TPSTFolder& root = *options.OST()->Root();
    const converter_test::ConvertedTree expected = converter_test::expectedFolders(root, before);
    QStringList topNames;
    for (int i = 0; i < root.FolderCount(); ++i)
        topNames.append(root.GetFolder(i)->Name());
    const QString destinationTop = converter_test::exportTopOf(after, topNames);
    const QStringList differences = converter_test::storeDifferences(before, expected, after, destinationTop);
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " differences:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();

    checkReaders(destination);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ConvertStore, ::testing::ValuesIn(sources()), caseName);

TEST(ConvertStoreFiles, EveryTestFileIsThere)
{
    EXPECT_EQ(testing_support::realOstFiles().size(), std::size(kRealOsts));
    EXPECT_FALSE(testing_support::sharedPstFiles().empty());
}

}  // namespace
