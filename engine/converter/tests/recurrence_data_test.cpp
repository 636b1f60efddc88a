// A recurring appointment converted through the real writer stays
// recurring: the readers that turn a PST's calendar into text show the same
// rule for source and destination.
#include "engine/converter/tarvel_converter.h"

#include "engine/options/tarvel_properties.h"
#include "engine/ost/tests/pff_export.h"
#include "testing/core_application.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace engine;
namespace fs = std::filesystem;

namespace {

using testing_support::ensureApplication;

// Every line of the files below dir that matches, sorted.
QStringList linesMatching(const fs::path& dir, const QRegularExpression& pattern)
{
    QStringList lines;
    QDirIterator it(QString::fromStdString(dir.string()), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (pattern.match(text).hasMatch())
                lines.append(text);
        }
    }
    lines.sort();
    return lines;
}

struct RecurringSource {
    const char* name;
    fs::path (*find)(const std::string&);
    // pffexport shows no recurrence pattern for an offline store's items.
    bool pffShowsPatterns;
};

void PrintTo(const RecurringSource& s, std::ostream* os)
{
    *os << s.name;
}

class Recurrence : public ::testing::TestWithParam<RecurringSource> {};

// Their calendars hold recurring appointments: javalibpst_dist_list.pst a
// weekly one ("every Tuesday"), the OST daily, weekly (ten times) and yearly ones.
INSTANTIATE_TEST_SUITE_P(
    RealFiles, Recurrence,
    ::testing::Values(RecurringSource{"javalibpst_dist_list.pst", testing_support::requireSharedFile, true},
                      RecurringSource{"pstextractortest@outlook.com.ost", testing_support::requireOstFile, false}),
    [](const auto& info) { return std::string(info.param.pffShowsPatterns ? "Pst" : "Ost"); });

TEST_P(Recurrence, ARecurringAppointmentStaysRecurring)
{
    ensureApplication();
    const fs::path source = GetParam().find(GetParam().name);
    ASSERT_FALSE(source.empty());
    testing_support::TempDir dir;
    const fs::path destination = dir / "converted.pst";
    TTarvelProperties options;
    options.SetOSTFileName(QString::fromStdString(source.string()));
    options.SetDestination(QString::fromStdString(destination.string()));
    TTarvelConverter converter(&options, [](const QString& path) { return std::make_unique<TPSTImport>(path); });
    ASSERT_TRUE(converter.Execute());

    const QRegularExpression rrule(QStringLiteral("^RRULE:"));
    const QRegularExpression pattern(QStringLiteral("^Recurrence pattern:\\s*\\S"));
    QStringList rules[2];
    QStringList patterns[2];
    const fs::path files[2] = {source, destination};
    for (int i = 0; i < 2; ++i) {
        const fs::path readpst = dir / ("readpst" + std::to_string(i));
        const fs::path pff = dir / ("pffexport" + std::to_string(i));
        fs::create_directories(readpst);
        fs::create_directories(pff);
        std::string output;
        // readpst's parallel jobs now and then leave a folder's items out: one job.
        ASSERT_EQ(testing_support::runProgram({"readpst", "-j", "0", "-q", "-o", readpst.string(), files[i].string()},
                                              &output),
                  0)
            << output;
        rules[i] = linesMatching(readpst, rrule);
        if (GetParam().pffShowsPatterns) {
            ost_test::runPffExport(files[i], pff);
            patterns[i] = linesMatching(pff, pattern);
        }
    }
    ASSERT_FALSE(rules[0].isEmpty()) << "the source's calendar has no recurring appointment";
    EXPECT_EQ(rules[1], rules[0]);
    if (GetParam().pffShowsPatterns) {
        ASSERT_FALSE(patterns[0].isEmpty());
        EXPECT_EQ(patterns[1], patterns[0]);
    }
}

}  // namespace
