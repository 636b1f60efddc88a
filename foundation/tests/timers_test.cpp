/*
 * Drives TTimers through a hand-set clock and checks when timers fire, how names and handles
 * select them, and what happens when handlers add, delete or throw. The fixture passes the service
 * a lambda that reads its now field; advanceTo moves that field and then runs one check, which
 * calls the due handlers. Handlers leave their trace in a shared journal or in local counters that
 * the tests compare afterwards. The last test uses the default clock and a real event loop
 * instead.
 */
#include "foundation/timers/timers.h"
#include "testing/core_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <stdexcept>

using namespace foundation;

namespace {

using testing_support::ensureApplication;

// Handler target whose entries, such as "a#0", show both who was called and for which handle, in
// firing order.
struct Owner {
    QStringList* journal;
    QString name;
    void tick(const TTimerEvent& e) { journal->append(name + "#" + QString::number(e.handle)); }
};

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    void advanceTo(qint64 ms)
    {
        // The clock must move before check reads it. However far it jumps, a single check runs.
        now = ms;
        timers.check();
    }

    // Declared before timers, so it is initialised before the clock lambda can be called.
    qint64 now = 0;
    TTimers timers{[this] { return now; }};
    QStringList journal;
    Owner a{&journal, "a"};
    Owner b{&journal, "b"};
};

TEST_F(TimersTest, FiresOnceAtTheFirstCheckNoEarlierThan50msBeforeItsInterval)
{
    const quintptr first = timers.AddTimer(1000, TNotifyEvent(&a, &Owner::tick));
    // Zero is a valid handle, so it cannot be used to mean "no timer".
    EXPECT_EQ(first, 0u);
    // The tolerance is 50 ms: 1000 - 50 = 950, so 949 is one millisecond too early.
    advanceTo(949);
    EXPECT_TRUE(journal.isEmpty());
    advanceTo(950);
    EXPECT_EQ(journal, QStringList{"a#0"});
    advanceTo(5000);
    EXPECT_EQ(journal.size(), 1);
    EXPECT_EQ(timers.pendingCount(), 0);
    timers.DelTimer(first);  // already gone: no effect
    // The handle freed by the first timer is not handed out again.
    EXPECT_EQ(timers.AddTimer(10, TNotifyEvent(&a, &Owner::tick)), 1u);
}

TEST_F(TimersTest, SameNameWithoutResetKeepsTheFirstTimer)
{
    const quintptr h = timers.AddTimer(1000, TNotifyEvent(&a, &Owner::tick), "close");
    // Moves the clock without a check. Had the second call replaced the timer, it would be due at
    // 500 + 100 = 600 and the check at 900 would log b.
    now = 500;
    EXPECT_EQ(timers.AddTimer(100, TNotifyEvent(&b, &Owner::tick), "CLOSE"), h);
    advanceTo(900);
    EXPECT_TRUE(journal.isEmpty());
    advanceTo(1000);
    EXPECT_EQ(journal, QStringList{"a#0"});
}

TEST_F(TimersTest, ResetFromItsOwnHandlerFiresAgainAfterTheNewInterval)
{
    int runs = 0;
    timers.AddTimer(200,
                    TNotifyEvent(&a,
                                 [&](const TTimerEvent& e) {
                                     // Adds a timer under the running timer's own name. The inner
                                     // lambda's reference to runs names the test's local, so it
                                     // stays valid once the outer handler is gone.
                                     if (++runs == 1)
                                         timers.AddTimer(500, TNotifyEvent(&a, [&](const TTimerEvent&) { ++runs; }),
                                                         e.name, TTimerOptionType::toReset);
                                 }),
                    "tick");
    advanceTo(200);
    EXPECT_EQ(runs, 1);
    // The re-armed timer must survive the clean-up after its handler returns. It is due at 200 +
    // 500 = 700, and 600 is still before the 650 that the tolerance allows.
    EXPECT_EQ(timers.pendingCount(), 1);
    advanceTo(600);
    EXPECT_EQ(runs, 1);
    advanceTo(700);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(TimersTest, EmptyNameAlwaysMakesANewTimer)
{
    for (TTimerOptions options : {TTimerOptions(), TTimerOptions(TTimerOptionType::toReset)}) {
        const quintptr x = timers.AddTimer(100, TNotifyEvent(&a, &Owner::tick), {}, options);
        const quintptr y = timers.AddTimer(100, TNotifyEvent(&a, &Owner::tick), {}, options);
        EXPECT_NE(x, y);
    }
    advanceTo(100);
    EXPECT_EQ(journal.size(), 4);
}

TEST_F(TimersTest, DeleteByHandleNameAndObject)
{
    const quintptr h = timers.AddTimer(100, TNotifyEvent(&a, &Owner::tick));
    timers.AddTimer(100, TNotifyEvent(&a, &Owner::tick), "named");
    timers.AddTimer(100, TNotifyEvent(&a, &Owner::tick));
    timers.AddTimer(100, TNotifyEvent(&b, &Owner::tick));
    timers.DelTimer(h);
    timers.DelTimer(QStringLiteral("NAMED"));
    timers.DelTimer(QStringLiteral("nothing"));
    advanceTo(100);
    // Handles run from 0 to 3. Handle 0 goes by number and 1 by name, ignoring case, while the
    // unknown name changes nothing.
    EXPECT_EQ(journal, (QStringList{"a#2", "b#3"}));

    journal.clear();
    timers.AddTimer(100, TNotifyEvent(&a, &Owner::tick));
    timers.AddTimer(100, TNotifyEvent(&b, &Owner::tick));
    timers.AddTimer(100, TNotifyEvent(&a, &Owner::tick));
    // The new handles are 4, 5 and 6; a owns 4 and 6, so b's 5 remains.
    timers.DelTimers(&a);
    advanceTo(300);
    EXPECT_EQ(journal, QStringList{"b#5"});
}

// A handler that throws used to leave its timer armed, so it fired again at
// every check.
TEST_F(TimersTest, ThrowingHandlerIsReportedOnceAndItsTimerDeleted)
{
    int reports = 0;
    timers.setExceptionHandler([&](std::exception_ptr) { ++reports; });
    timers.AddTimer(100, TNotifyEvent(&a, [](const TTimerEvent&) { throw std::runtime_error("boom"); }));
    timers.AddTimer(100, TNotifyEvent(&b, &Owner::tick));
    advanceTo(100);
    advanceTo(200);
    advanceTo(300);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(journal, QStringList{"b#1"});  // the others still fire
    EXPECT_EQ(timers.pendingCount(), 0);
}

// Deleting the running timer from its own handler, or a later due timer,
// must neither free what the handler is using nor fire the deleted one.
TEST_F(TimersTest, HandlerDeletesTimersWhileRunning)
{
    struct Case {
        const char* name;
        bool byName;
    };
    // Both passes use the same service and clock, so the second starts at 100 and must find no
    // timers left over.
    for (const Case c : {Case{"by handle", false}, Case{"by name", true}}) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // Captured by reference, because this handle exists only after the first timer has been
        // added.
        quintptr later = 0;
        QString text = QStringLiteral("state the handler reads after deleting its timer");
        timers.AddTimer(100,
                        TNotifyEvent(&a,
                                     [&, c](const TTimerEvent& e) {
                                         if (c.byName)
                                             timers.DelTimer(e.name);
                                         else
                                             timers.DelTimer(e.handle);
                                         timers.DelTimer(later);
                                         journal.append(text + e.name);
                                     }),
                        QStringLiteral("self"));
        later = timers.AddTimer(100, TNotifyEvent(&b, &Owner::tick));
        advanceTo(now + 100);
        EXPECT_EQ(journal, QStringList{text + "self"});
        EXPECT_EQ(timers.pendingCount(), 0);
    }
}

TEST_F(TimersTest, CheckPeriodFollowsTheShortestIntervalButNotBelow100ms)
{
    EXPECT_EQ(timers.checkPeriod(), 0);
    timers.AddTimer(5000, TNotifyEvent(&a, &Owner::tick));
    EXPECT_EQ(timers.checkPeriod(), 5000);
    timers.AddTimer(300, TNotifyEvent(&a, &Owner::tick));
    EXPECT_EQ(timers.checkPeriod(), 300);
    timers.AddTimer(20, TNotifyEvent(&a, &Owner::tick));
    // The 20 ms interval is raised to the floor of 100.
    EXPECT_EQ(timers.checkPeriod(), 100);
    advanceTo(5000);
    EXPECT_EQ(timers.checkPeriod(), 0);
}

TEST_F(TimersTest, FreeingTheServiceDropsPendingTimersWithoutRunningThem)
{
    int runs = 0;
    {
        TTimers local{[this] { return now; }};
        local.AddTimer(100, TNotifyEvent(&a, [&](const TTimerEvent&) { ++runs; }));
    }
    EXPECT_EQ(runs, 0);
}

// The real clock and Qt timer: a timer fires from the event loop.
TEST(TimersEventLoopTest, FiresFromTheEventLoop)
{
    ensureApplication();
    TTimers timers;
    QEventLoop loop;
    bool fired = false;
    timers.AddTimer(10, TNotifyEvent(nullptr, [&](const TTimerEvent&) {
                        fired = true;
                        loop.quit();
                    }));
    // Ends the loop after five seconds if the timer does not fire, so the test fails instead of
    // hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(fired);
}

}  // namespace
