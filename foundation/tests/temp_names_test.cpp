/*
 * Verifies that temporary names are unique, that the files and folders made for them are private
 * to the user, and that links already in place are not followed. The fixture redirects TMPDIR to a
 * fresh folder, so names can be predicted and entries counted. Tests occupy names with files,
 * folders or links and then look at which name is handed out next. MakeUniqueName only proposes a
 * name, while CreateUniqueFile also claims it on disk, which is what the threaded test relies on.
 */
#include "foundation/files/temp_names.h"

#include "platform/system/file_name_bytes.h"
#include "testing/file_helpers.h"
#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace foundation;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

using testing_support::qpath;

// A failed assertion here ends only this helper; the calling test goes on.
void touch(const QString& name)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
}

// lstat looks at the entry itself and not at a link's target. The mask keeps the set-id and sticky
// bits too, so comparing with 0600 also rules those out.
mode_t modeOf(const QString& name)
{
    struct stat st {};
    EXPECT_EQ(lstat(sys::EncodeFileName(name).constData(), &st), 0) << name.toStdString();
    return st.st_mode & 07777;
}

// Every test gets its own temporary folder, so GetTempDir points into it.
class TempNames : public ::testing::Test {
protected:
    TempDir m_dir;
    // Needs m_dir to be initialised already, so it must stay below it.
    ScopedEnv m_tmpdir{"TMPDIR", m_dir.path().string()};
    QString folder() const { return qpath(m_dir.path()) + QLatin1Char('/'); }
};

TEST_F(TempNames, MakeUniqueNameCountsFromZero)
{
    const QString base = folder();
    // The number of "?" gives the least count of digits, here two.
    EXPECT_EQ(MakeUniqueName(base + "x_??.txt"), base + "x_00.txt");
    touch(base + "x_00.txt");
    EXPECT_EQ(MakeUniqueName(base + "x_??.txt"), base + "x_01.txt");
    QDir().mkdir(base + "x_01.txt");  // a folder takes the name too
    EXPECT_EQ(MakeUniqueName(base + "x_??.txt"), base + "x_02.txt");
    // The link's target does not exist, so a check that follows links would take this name for
    // free.
    ASSERT_EQ(symlink("/nonexistent", sys::EncodeFileName(base + "x_02.txt").constData()), 0);
    EXPECT_EQ(MakeUniqueName(base + "x_??.txt"), base + "x_03.txt");  // so does a dangling link

    // Both marks count towards the width, but the whole number goes to the first one and the other
    // disappears.
    EXPECT_EQ(MakeUniqueName(base + "a?b?c"), base + "a00bc");
    // A percent sign in the name must come through as text, not act as a format directive.
    EXPECT_EQ(MakeUniqueName(base + "50%_?"), base + "50%_0");
    EXPECT_EQ(MakeUniqueName(base + "x_00.txt"), base + "x_00.txt");  // no "?": unchecked
    EXPECT_EQ(MakeUniqueName(QString()), QString());

    for (int i = 0; i < 10; ++i)
        touch(base + "y_" + QString::number(i));
    // The names y_0 to y_9 are taken, so the counter goes on to 10 and uses two digits although
    // the pattern has one mark.
    EXPECT_EQ(MakeUniqueName(base + "y_?"), base + "y_10");  // wider than the width
}

TEST_F(TempNames, UniqueTempFileNameCreatesTheFilePrivately)
{
    const QRegularExpression form(QStringLiteral("^\\d+_\\d+_\\d{3}\\.eml$"));
    // The extension may come with or without its dot; the pattern allows exactly one in the
    // result.
    for (const QString& ext : {QStringLiteral("eml"), QStringLiteral(".eml")}) {
        SCOPED_TRACE(ext.toStdString());
        const QString name = UniqueTempFileName(ext);
        EXPECT_TRUE(name.startsWith(GetTempDir()));
        EXPECT_TRUE(form.match(QFileInfo(name).fileName()).hasMatch()) << name.toStdString();
        EXPECT_TRUE(QFileInfo(name).isFile());
        EXPECT_EQ(modeOf(name), 0600u);
    }
    // With no extension the dot is still added, so the name ends in it.
    EXPECT_TRUE(UniqueTempFileName(QString()).endsWith(QLatin1Char('.')));

    const QString inFolder = UniqueTempFileName(folder(), "txt");
    EXPECT_EQ(QFileInfo(inFolder).absolutePath() + QLatin1Char('/'), folder());
}

TEST_F(TempNames, TempDirIsPrivateToTheUser)
{
    const QString temp = GetTempDir();
    EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(temp.startsWith(folder()));
    EXPECT_EQ(modeOf(temp), 0700u);
    // A second call must find the same folder again, not make another.
    EXPECT_EQ(GetTempDir(), temp);
}

TEST_F(TempNames, ConcurrentClaimsNeverShareAName)
{
    // Eight threads claim 25 names each, 200 in all, from a pattern whose three digits cover 1000.
    const QString pattern = folder() + "race_???.tmp";
    std::mutex mutex;
    std::vector<QString> names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const QString name = CreateUniqueFile(pattern);
                // The lock guards only the vector. Taken before CreateUniqueFile, it would run the
                // claims one after another and the test would no longer race them.
                std::lock_guard lock(mutex);
                names.push_back(name);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // A set drops duplicates, so equal sizes mean that no name was handed out twice. The file
    // count then shows that each claim really made a file.
    const std::set<QString> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 200);
}

TEST_F(TempNames, CreateUniqueFileNeverFollowsAPlantedLink)
{
    const QString target = folder() + "victim";
    touch(target);
    // The counter's first name is a link: it is skipped, not written through.
    ASSERT_EQ(symlink(sys::EncodeFileName(target).constData(), sys::EncodeFileName(folder() + "f_0").constData()), 0);
    EXPECT_EQ(CreateUniqueFile(folder() + "f_?"), folder() + "f_1");
    // Without a counter the name is returned as it is but not created through the link.
    ASSERT_EQ(unlink(sys::EncodeFileName(target).constData()), 0);
    // f_0 now points to a missing file. A create that followed the link would bring "victim" back,
    // which the next check would notice.
    EXPECT_EQ(CreateUniqueFile(folder() + "f_0"), folder() + "f_0");
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(TempNames, TempFoldersAreCreated)
{
    const QString store = UniqueTempFolder("$$$");
    EXPECT_TRUE(QFileInfo(store).isDir());
    EXPECT_TRUE(store.endsWith(QStringLiteral(".$$$")));
    EXPECT_EQ(modeOf(store), 0700u);

    // Takes the number 1, so the folder made next has to start with "2_".
    ASSERT_TRUE(QDir().mkdir(GetTempDir() + "1"));
    const QString made = MakeTempFolderName();
    const QRegularExpression form(QStringLiteral("^2_\\{[0-9A-F-]{36}\\}_\\d+$"));
    EXPECT_TRUE(form.match(QFileInfo(made).fileName()).hasMatch()) << made.toStdString();
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_NE(MakeTempFolderName(), made);
}

TEST(NewGuidText, BracedUpperCase)
{
    const QString guid = NewGuidText();
    // 32 hex digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(guid.size(), 38);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")).match(guid).hasMatch());
}

}  // namespace
