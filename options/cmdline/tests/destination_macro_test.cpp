/*
 * Expands date and time macros for one fixed moment and compares whole strings, so the results
 * don't depend on the clock.
 */
#include "options/cmdline/destination_macro.h"

#include <gtest/gtest.h>

using options::ProcessDestinationMacro;

namespace {

struct MacroCase {
    const char* text;
    const char* expected;
};

TEST(ProcessDestinationMacro, DateAndTimeBecomeFileNameText)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 30, 7));
    // In a format "mm" is the month and "nn" the minutes: 15:30 under "hh:nn" gives "15_30", the
    // colon replaced as a delimiter. Unknown macros vanish.
    const MacroCase cases[] = {
        {"<DATE>_<TIME:hh:nn>", "20261214_15_30"},
        {"/out/<date>/mail.pst", "/out/20261214/mail.pst"},
        {"<Time>", "153007"},
        {"<DATE:yyyy-mm-dd>.pst", "2026-12-14.pst"},
        // A value may not bring a delimiter into the path.
        {"/out/<DATE:yyyy/mm>.pst", "/out/2026_12.pst"},
        {"<other>x.pst", "x.pst"},
        {"/plain/path.pst", "/plain/path.pst"},
        {"", ""},
    };
    for (const MacroCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProcessDestinationMacro(QString::fromUtf8(c.text), now), QString::fromUtf8(c.expected));
    }
}

}  // namespace
