#pragma once
// The one QCoreApplication of a test program whose code under test needs one
// (Qt timers, queued signals, the program's own path). Made on first use,
// under the test program's own name, and kept until the program ends.

#include <QCoreApplication>

#include <cerrno>

namespace testing_support {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

}  // namespace testing_support
