// A recurring appointment converted through the real writer stays
// recurring: the readers that turn a PST's calendar into text show the same
// rule for source and destination.
#include "engine/converter/tarvel_converter.h"

#include "engine/options/tarvel_properties.h"
#include "engine/ost/tests/pff_export.h"
#include "testing/test_data.h"
#include "testing/core_application.h"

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

TEST(Recurrence, ARecurringAppointmentStaysRecurring)
{
    ensureApplication();
    // Its calendar holds a weekly appointment ("every Tuesday").
    const fs::path source = testing_support::requireSharedFile("javalibpst_dist_list.pst");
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
        ASSERT_EQ(testing_support::runProgram({"readpst", "-q", "-o", readpst.string(), files[i].string()}, &output), 0)
            << output;
        ost_test::runPffExport(files[i], pff);
        rules[i] = linesMatching(readpst, rrule);
        patterns[i] = linesMatching(pff, pattern);
    }
    ASSERT_FALSE(rules[0].isEmpty()) << "the source's calendar has no recurring appointment";
    ASSERT_FALSE(patterns[0].isEmpty());
    EXPECT_EQ(rules[1], rules[0]);
    EXPECT_EQ(patterns[1], patterns[0]);
}

}  // namespace
