// What a test starts ends with the test: the child and what it started in
// turn, also when the test returns early; the child's status is kept.

#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testing_support::ChildProcess;

// A child that starts a grandchild and waits; the grandchild's pid comes
// through a pipe.
struct Family {
    pid_t child = 0;
    pid_t grandchild = 0;
};

bool alive(pid_t pid)
{
    // A zombie is an ended process: its state letter is Z.
    std::string stat(512, '\0');
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file)
        return false;
    stat.resize(std::fread(stat.data(), 1, stat.size(), file));
    std::fclose(file);
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

Family startFamily(std::optional<ChildProcess>& holder)
{
    int pipeFd[2];
    EXPECT_EQ(::pipe(pipeFd), 0);
    holder.emplace([&] {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            for (;;)
                ::pause();
        }
        (void)!::write(pipeFd[1], &grandchild, sizeof grandchild);
        for (;;)
            ::pause();
        return 0;
    });
    Family family{holder->pid(), 0};
    EXPECT_EQ(::read(pipeFd[0], &family.grandchild, sizeof family.grandchild),
              static_cast<ssize_t>(sizeof family.grandchild));
    ::close(pipeFd[0]);
    ::close(pipeFd[1]);
    return family;
}

TEST(ChildProcess, EndsTheChildAndWhatItStartedWhenItGoes)
{
    Family family;
    {
        std::optional<ChildProcess> holder;
        family = startFamily(holder);
        ASSERT_GT(family.grandchild, 0);
        EXPECT_TRUE(alive(family.child));
        EXPECT_TRUE(alive(family.grandchild));
        EXPECT_TRUE(holder->running());
    }
    EXPECT_FALSE(alive(family.child));
    // The grandchild's parent is gone: whoever adopts it reaps it, a moment later.
    for (int i = 0; i < 200 && alive(family.grandchild); ++i)
        ::usleep(10000);
    EXPECT_FALSE(alive(family.grandchild)) << "the grandchild outlived the test";
}

TEST(ChildProcess, KeepsTheStatusOfAChildThatEnded)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int status;
    };
    const Case cases[] = {
        {"exit status", {"sh", "-c", "exit 7"}, 7},
        {"killed by a signal", {"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
        {"no such program", {"/nonexistent/program"}, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child = ChildProcess::program(c.argv);
        EXPECT_EQ(child.wait(), c.status);
        EXPECT_EQ(child.wait(0), c.status);
        EXPECT_FALSE(child.running());
    }
    ChildProcess sleeper = ChildProcess::program({"sleep", "60"});
    EXPECT_EQ(sleeper.wait(50), -1);
    EXPECT_EQ(sleeper.endGroup(), 128 + SIGKILL);
}

}  // namespace
