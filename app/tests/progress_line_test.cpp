/*
 * Checks how FitProgressLine joins a folder path and a count into one terminal line that stays
 * narrower than the given width, shortening the path first and the count last.
 */
#include "app/cmdline/progress_line.h"

#include <gtest/gtest.h>

using app::FitProgressLine;

namespace progress_line_test {

// The columns a line takes on the terminal, wide characters two.
int shownColumns(const QString& line)
{
    // The conversion to UCS-4 counts a surrogate pair as one character. The ellipsis, U+2026, lies
    // below the wide range and takes one column.
    int columns = 0;
    for (const char32_t c : line.toUcs4())
        columns += (c >= 0x3000 && c <= 0x9FFF) ? 2 : 1;
    return columns;
}

TEST(ProgressLine, CutToTheTerminalWithTheMiddleOfThePathLeftOut)
{
    const QString deep = QStringLiteral("Top of Personal Folders/Archive/2024/Projects/Inbox");
    // The last column stays free: "Inbox: 12 of 345" takes 16 columns and fits a width of 17.
    // "Inboxx" would make 17, so its middle gives way to the ellipsis and the line is 16 again.
    const struct {
        const char* label;
        QString folder;
        int columns;
        QString expected;  // empty: only the bounds below are checked
    } cases[] = {
        {"fits", QStringLiteral("Inbox"), 80, QStringLiteral("Inbox: 12 of 345")},
        {"exactly one column short of the width", QStringLiteral("Inbox"), 17, QStringLiteral("Inbox: 12 of 345")},
        {"one column more", QStringLiteral("Inboxx"), 17, QStringLiteral("In…xx: 12 of 345")},
        {"a deep path at 32 columns", deep, 32, QStringLiteral("Top of Pe…ects/Inbox: 12 of 345")},
        {"wide characters", QStringLiteral("受信トレイ/個人用フォルダー/受信トレイ"), 30, QString()},
        {"no room for the path", deep, 14, QStringLiteral("12 of 345")},
        {"no room for the count either", deep, 6, QStringLiteral("12 of")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString line = FitProgressLine(c.folder, QStringLiteral("12 of 345"), c.columns);
        EXPECT_LT(shownColumns(line), c.columns) << line.toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(line, c.expected);
        }
        if (c.columns >= 20) {
            EXPECT_TRUE(line.endsWith(QStringLiteral(": 12 of 345"))) << line.toStdString();
            EXPECT_EQ(line.front(), c.folder.front()) << line.toStdString();
            if (line.contains(QStringLiteral("…"))) {
                // A full line takes columns - 1. One column less is allowed because a wide
                // character needs two and may not fit the last one.
                EXPECT_GE(shownColumns(line), c.columns - 2) << "room left unused: " << line.toStdString();
            }
        }
    }
    // The folder's own name stays at the end of a cut path.
    EXPECT_TRUE(FitProgressLine(deep, QStringLiteral("1 of 2"), 32).endsWith(QStringLiteral("/Inbox: 1 of 2")));
}

}  // namespace progress_line_test
