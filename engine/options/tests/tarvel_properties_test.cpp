/*
 * Exercises the background open of an OST and the option rules around it: which result is taken,
 * what a change of name clears, when a start is allowed and how a destination is filled in. A fake
 * opener stands in for the library and holds each open at a gate until the test releases it, so a
 * test decides whether a result arrives before or after a cancel. Results reach the options only
 * while this thread processes events, through WaitForOST or processEvents. The later tests need no
 * open at all and check names, folders, destination and class registration directly.
 */
#include "engine/options/tarvel_properties.h"

#include "engine/ost/pst_folder.h"
#include "testing/core_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using options::TCustomProperties;

using namespace engine;

namespace {

using testing_support::ensureApplication;

// An opener that blocks until released, and then succeeds, fails or throws.
class FakeOpener : public IOSTOpener {
public:
    enum class Outcome { File, NoFile, Throw };

    std::unique_ptr<TPSTFile> Open(const QString& fileName, const std::atomic<bool>& cancel) override
    {
        // Held to the end of the function except while waiting, so the file object already exists
        // when waitReturned can see the raised count. The public fields are written without this
        // lock, so a test sets them before it starts an open.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_names.append(fileName);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released || (honourCancel && cancel); });
        // A cancel counts only while the gate is closed: once released, the open runs on to its
        // outcome even if it was cancelled too.
        const bool stop = honourCancel && cancel && !m_released;
        // Counted ahead of the outcome, so cancelled, empty and throwing opens count as returned
        // as well.
        ++m_returned;
        m_changed.notify_all();
        if (stop)
            return nullptr;
        if (outcome == Outcome::Throw)
            throw std::runtime_error("library failure");
        if (outcome == Outcome::NoFile)
            return nullptr;
        // A path that does not exist: the file object gets an error root.
        return std::make_unique<TPSTFile>(fileName);
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Closes the gate for the next open. An open still waiting could miss the release before it,
    // so waitReturned comes first.
    void rearm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = false;
    }
    // Waits until n opens have returned.
    bool waitReturned(int n)
    {
        // Counts from construction, as rearm does not reset m_returned. After 10 seconds it gives
        // false, so a stuck worker fails the test instead of hanging it.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_returned >= n; });
    }
    QStringList names()
    {
        // Returns a copy made under the lock, as a worker may be appending at the same time.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }

    Outcome outcome = Outcome::File;
    bool honourCancel = true;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_returned = 0;
    QStringList m_names;
};

class TestProperties : public TTarvelProperties {
public:
    using TTarvelProperties::TTarvelProperties;
    // A fixed folder makes the expected destinations the same on every machine.
    QString GetDefaultFolder() const override { return QStringLiteral("/home/a/Documents"); }
};

const QString kMissingA = QStringLiteral("/nonexistent/tarvel/Work.ost");
const QString kMissingB = QStringLiteral("/nonexistent/tarvel/Home.ost");

class TarvelPropertiesOpen : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    // Shared because a worker given up by the options can still be inside Open after they are
    // destroyed.
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
};

TEST_F(TarvelPropertiesOpen, OneOpenPerNameAndLoadedFileIsKept)
{
    TestProperties options(nullptr, opener);
    options.SetOSTFileName(kMissingA);
    options.LoadOST();
    options.LoadOST();
    // The gate is still closed, so no result can have arrived yet.
    EXPECT_FALSE(options.IsOSTLoaded());
    opener->release();
    ASSERT_TRUE(options.WaitForOST());
    ASSERT_NE(options.OST(), nullptr);
    EXPECT_EQ(options.OST()->FileName(), kMissingA);
    ASSERT_NE(options.OST()->Root(), nullptr);  // an error root is a root
    options.LoadOST();
    options.CancelLoadOST();  // only forgets the finished task
    EXPECT_TRUE(options.IsOSTLoaded());
    options.LoadOST();
    QCoreApplication::processEvents();
    // LoadOST was called four times, twice during the open and twice after it, yet only one name
    // was recorded.
    EXPECT_EQ(opener->names(), QStringList{kMissingA});

    options.List().Add(QStringLiteral("Inbox"));
    EXPECT_TRUE(options.CanStart());
}

TEST_F(TarvelPropertiesOpen, NameChangeCancelsAndNextOpenTakesTheNewName)
{
    TestProperties options(nullptr, opener);
    options.SetOSTFileName(kMissingA);
    options.LoadOST();
    options.List().Add(QStringLiteral("/picked/folder"));
    options.SetOSTFileName(kMissingB);
    EXPECT_FALSE(options.IsOSTLoaded());
    EXPECT_EQ(options.List().Count(), 0);
    opener->release();
    // No LoadOST is needed after the change of name: WaitForOST starts the second open itself.
    ASSERT_TRUE(options.WaitForOST());
    EXPECT_EQ(options.OST()->FileName(), kMissingB);
    // The cancelled open is listed too, since Open records its name before it waits at the gate.
    EXPECT_EQ(opener->names(), (QStringList{kMissingA, kMissingB}));
}

TEST_F(TarvelPropertiesOpen, StaleResultAfterNameChangeIsDiscarded)
{
    // The first open must produce a real file in spite of the cancel, or there would be no stale
    // result to discard.
    opener->honourCancel = false;
    TestProperties options(nullptr, opener);
    options.SetOSTFileName(kMissingA);
    options.LoadOST();
    opener->release();
    ASSERT_TRUE(opener->waitReturned(1));
    // Let the worker queue its result for the old name before the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // With the gate closed again the second open cannot finish, so whatever processEvents delivers
    // below can only be the result for the old name.
    opener->rearm();
    options.SetOSTFileName(kMissingB);
    options.LoadOST();
    QCoreApplication::processEvents();
    EXPECT_FALSE(options.IsOSTLoaded()) << "the result for the old name was taken";
    EXPECT_EQ(options.OST(), nullptr);
    opener->release();
    ASSERT_TRUE(options.WaitForOST());
    EXPECT_EQ(options.OST()->FileName(), kMissingB);
}

TEST_F(TarvelPropertiesOpen, WaitEndsWhenTheNameChanges)
{
    TestProperties options(nullptr, opener);
    options.SetOSTFileName(kMissingA);
    // Fires from inside WaitForOST, the first place where this thread processes events again.
    QTimer::singleShot(0, &options, [&] { options.SetOSTFileName(kMissingB); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(options.WaitForOST());
    // Leaves ample room for the wait of up to 1000 ms that cancelling may take.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(options.IsOSTLoaded());
    EXPECT_EQ(options.OSTFileName(), kMissingB);

    // Has to come before the wait: WaitForOST keeps this thread busy, and no other thread would
    // open the gate.
    opener->release();
    EXPECT_TRUE(options.WaitForOST());
}

TEST_F(TarvelPropertiesOpen, FailedOpenCountsAsStoreWithoutRoot)
{
    for (const auto outcome : {FakeOpener::Outcome::NoFile, FakeOpener::Outcome::Throw}) {
        SCOPED_TRACE(int(outcome));
        auto failing = std::make_shared<FakeOpener>();
        failing->outcome = outcome;
        failing->release();
        TestProperties options(nullptr, failing);
        options.SetOSTFileName(kMissingA);
        options.List().Add(QStringLiteral("Inbox"));
        // Before the open has been tried, a name, a folder and a destination are enough to start.
        EXPECT_TRUE(options.CanStart());
        // True means that the open delivered, not that it gave a file; the missing file is what
        // turns CanStart to false below.
        ASSERT_TRUE(options.WaitForOST());
        EXPECT_EQ(options.OST(), nullptr);
        EXPECT_FALSE(options.CanStart());
    }
}

TEST_F(TarvelPropertiesOpen, OpenThatDoesNotStopIsGivenUpAfterOneSecond)
{
    opener->honourCancel = false;
    {
        TestProperties options(nullptr, opener);
        options.SetOSTFileName(kMissingA);
        options.LoadOST();
        QElapsedTimer clock;
        clock.start();
        options.CancelLoadOST();
        // The limit is 1000 ms; 900 allows for timer tolerance and 5000 for a busy machine.
        EXPECT_GE(clock.elapsed(), 900);
        EXPECT_LT(clock.elapsed(), 5000);
        opener->release();
        ASSERT_TRUE(opener->waitReturned(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
        EXPECT_FALSE(options.IsOSTLoaded());
    }
    // The options are gone before a second abandoned open returns.
    auto late = std::make_shared<FakeOpener>();
    late->honourCancel = false;
    {
        TestProperties options(nullptr, late);
        options.SetOSTFileName(kMissingA);
        options.LoadOST();
    }
    // The worker returns its file when the options no longer exist. Nothing is left to compare
    // afterwards: a delivery that touched them would show as a crash.
    late->release();
    ASSERT_TRUE(late->waitReturned(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
}

// Only the last extension is replaced, so "archive.2024.ost" keeps its "2024". The empty name
// equals the initial one and still fills the destination, giving a bare ".pst"; a destination
// already chosen stays.
TEST(TarvelProperties, DestinationFromTheSourceName)
{
    const struct {
        const char* before;
        const char* ost;
        const char* after;
    } cases[] = {
        {"", "/mail/Work.ost", "/home/a/Documents/Work.pst"},
        {"", "/mail/archive.2024.ost", "/home/a/Documents/archive.2024.pst"},
        {"", "", "/home/a/Documents/.pst"},
        {"/chosen/out.pst", "/mail/Work.ost", "/chosen/out.pst"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ost);
        TestProperties options(nullptr, std::make_shared<FakeOpener>());
        options.SetDestination(QString::fromUtf8(c.before));
        options.SetOSTFileName(QString::fromUtf8(c.ost));
        EXPECT_EQ(options.Destination().toStdString(), c.after);
    }
}

TEST(TarvelProperties, SameNameKeepsPickedFolders)
{
    TestProperties options(nullptr, std::make_shared<FakeOpener>());
    options.SetOSTFileName(QStringLiteral("/mail/Work.ost"));
    options.List().Add(QStringLiteral("Inbox"));
    // Emptied so that the next call shows both halves of the rule: the same name leaves the
    // folders alone but still fills in a destination.
    options.SetDestination(QString());
    options.SetOSTFileName(QStringLiteral("/mail/Work.ost"));
    EXPECT_EQ(options.List().Count(), 1);
    EXPECT_EQ(options.Destination(), QStringLiteral("/home/a/Documents/Work.pst"));
    // Another letter case names another file here.
    options.SetOSTFileName(QStringLiteral("/mail/work.ost"));
    EXPECT_EQ(options.List().Count(), 0);
}

// No source name is set and nothing is opened, so the folders and the destination alone decide; a
// destination of blanks counts as none.
TEST(TarvelProperties, CanStartNeedsFoldersAndDestination)
{
    const struct {
        int folders;
        const char* destination;
        bool canStart;
    } cases[] = {
        {0, "/out/a.pst", false},
        {1, "   ", false},
        {1, "", false},
        {1, "/out/a.pst", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        TestProperties options(nullptr, std::make_shared<FakeOpener>());
        for (int i = 0; i < c.folders; ++i)
            options.List().Add(QStringLiteral("Inbox"));
        options.SetDestination(QString::fromUtf8(c.destination));
        EXPECT_EQ(options.CanStart(), c.canStart);
    }
}

}  // namespace

#include "engine/options/folder_path.h"
#include "engine/options/tarvel_options_registration.h"
#include "options/properties_class.h"

namespace {

TEST(TarvelProperties, IsTheProgramsOptionsClass)
{
    // Clears the registered class, which is shared by the whole process, so that the result below
    // comes from the registration made here.
    options::PropertiesClass() = nullptr;
    EXPECT_EQ(options::CreatePropertiesCmd(), nullptr);
    RegisterTarvelProperties();
    const std::unique_ptr<TCustomProperties> cmd = options::CreatePropertiesCmd();
    ASSERT_NE(qobject_cast<TTarvelProperties*>(cmd.get()), nullptr);
    EXPECT_TRUE(cmd->CreatedCmd());
    const std::unique_ptr<TCustomProperties> print = options::CreatePropertiesPrint();
    EXPECT_TRUE(print->Preview());
    EXPECT_FALSE(print->CreatedCmd());

    // Picked folders carry their path text, released with the entry.
    cmd->List().Add(QStringLiteral("Inbox"));
    cmd->List().Add(QStringLiteral("Sent"));
    cmd->List().SetInfo(0, kFolderPathInfo, NewFolderPath(QStringLiteral("Top\\Inbox\\")));
    cmd->List().SetInfo(1, kFolderPathInfo, NewFolderPath(QStringLiteral("Top\\Sent\\")));
    EXPECT_EQ(static_cast<TFolderPath*>(cmd->List().GetInfo(1, kFolderPathInfo))->Path, QStringLiteral("Top\\Sent\\"));
    // Releases one path with its entry while the other stays attached; Clear then releases the
    // second.
    cmd->List().Delete(0);
    cmd->List().Clear();
}

}  // namespace
