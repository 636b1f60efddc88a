// The key help pages and the plain-text help of the converters' key table.

#include "options/cmdline/command_keys_text_help.h"
#include "options/cmdline/converter_command_keys.h"
#include "options/cmdline/converter_keys_help.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using options::CommandLineErrorPage;
using options::TCategoryCommandKeysHTMLHelp;
using options::TCommandKeysHTMLHelp;
using options::TCommandKeysTextHelp;
using options::TConverterCommandKeys;
using options::TConverterCommandKeysHTMLHelp;
using options::TCustomProperties;

namespace {

// The converters' own key table plus one added key, whose description holds brace markup, a colon
// and a non-ASCII letter. The description and text tests look for exactly that text. options
// stands before keys because keys is built on its address.
struct Table {
    Table() { keys.Add("Debug", "bold", "Make {b}bold{/b}: now \u00e9", QStringLiteral("Destination")); }
    TCustomProperties options;
    TConverterCommandKeys keys{&options};
};

// Returns the first capture group of each match in the order of the text, so a pattern without a
// group yields empty strings. No match gives an empty list.
QStringList captures(const QString& text, const char* pattern)
{
    QStringList found;
    auto it = QRegularExpression(QString::fromLatin1(pattern)).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(1));
    return found;
}

}  // namespace

// Both spellings of a key are looked up, so a page that lacks the key altogether fails whichever
// way the case is set.
TEST(KeyHelpPage, SwitchesShowTheirOffFormExceptTheExcludedOnes)
{
    Table table;
    const QString page = TCategoryCommandKeysHTMLHelp(table.keys).Text();
    struct Case {
        const char* key;
        bool off;
    };
    const Case cases[] = {{"kfs", false}, {"do", false}, {"fo", false},      {"Recurse", true},
                          {"kfl", true},  {"ds", true},  {"ClearList", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The closing tag right after the name keeps this from matching the other form, where a
        // nested span begins at that place.
        const QString bare = QStringLiteral("<span class=\"key\"> -%1</span>").arg(c.key);
        const QString off =
            QStringLiteral("<span class=\"key\"> -%1<span class=\"key_off\">:off</span></span>").arg(c.key);
        EXPECT_EQ(page.contains(off), c.off);
        EXPECT_EQ(page.contains(bare), !c.off);
    }
}

TEST(KeyHelpPage, HiddenKeysAreMissingAndCategoriesFollowTheirIndexes)
{
    Table table;
    const QString pages[] = {TCategoryCommandKeysHTMLHelp(table.keys).Text(),
                             TConverterCommandKeysHTMLHelp(table.keys).Text(), TCommandKeysHTMLHelp(table.keys).Text()};
    for (const QString& page : pages) {
        // The "<" after the name limits the search to the whole key: "> -r<" is not found in ">
        // -Recurse<", so the short hidden key can be checked next to longer visible ones.
        for (const char* hidden : {"pack", "adware", "ForceInternal", "Debug", "r"})
            EXPECT_FALSE(page.contains(QStringLiteral("> -%1<").arg(hidden))) << hidden;
        // Two openings are accepted because one loop serves three page classes: a page begins with
        // its content type or with its script block.
        EXPECT_TRUE(page.startsWith(
                        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />")) ||
                    page.startsWith(QStringLiteral("\r<SCRIPT")));
    }
    const QStringList headings = captures(pages[0], "<h1>([^<]*)</h1>");
    EXPECT_EQ(headings, QStringList({"Source files", "Destination", "Logging", "Help"}));
    // The keys of one category stay together under their heading.
    const qsizetype destination = pages[0].indexOf(QStringLiteral("<h1>Destination</h1>"));
    const qsizetype logging = pages[0].indexOf(QStringLiteral("<h1>Logging</h1>"));
    const qsizetype kfs = pages[0].indexOf(QStringLiteral("> -kfs<"));
    // indexOf gives -1 for text that is absent, so a missing key fails this comparison instead of
    // passing as an early position.
    EXPECT_LT(destination, kfs);
    EXPECT_LT(kfs, logging);
    // The category without a caption (of hidden keys only) gets its rule.
    EXPECT_EQ(pages[0].count(QStringLiteral("<hr>")), table.keys.CategoryCount());
}

TEST(KeyHelpPage, DescriptionsCarryBraceMarkupAndEncodeTheRest)
{
    Table table;
    const QString page = TCategoryCommandKeysHTMLHelp(table.keys).Text();
    EXPECT_TRUE(page.contains(QStringLiteral("<span class=\"key_desc\"> - Make <b>bold</b>&#58; now &#233;</span>")));
    // A "<" of the text is shown, not taken for a tag.
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;Log file name&gt; Don&#96;t show errors")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"cmd\">")));
}

// The same key, verbosity, is looked up in two page classes. The category page must carry the
// Toggle script and a clickable list of values; the plain page shows a static image and neither
// the script nor the coloured value names.
TEST(KeyHelpPage, AliasListsFoldOnlyInTheDynamicPages)
{
    Table table;
    const QString window = TCategoryCommandKeysHTMLHelp(table.keys).Text();
    EXPECT_TRUE(window.contains(QStringLiteral(
        "<li><A onClick=\"Toggle(this)\" style=\"cursor: hand\" class=\"key_img\"><IMG SRC=\"minus.gif\">"
        "<span class=\"key\"> -verbosity</span>")));
    EXPECT_TRUE(
        window.contains(QStringLiteral("</A><DIV><UL style=\"list-style: none\"><li><font color=Navy><b>  error"
                                       "</b></font> - Write to log file only errors &#40;default&#41;")));
    EXPECT_TRUE(window.contains(QStringLiteral("function Toggle(node)")));
    EXPECT_TRUE(window.contains(QStringLiteral("&lt;DATE[:format]&gt;")));

    const QString plain = TCommandKeysHTMLHelp(table.keys).Text();
    EXPECT_FALSE(plain.contains(QStringLiteral("<font color=Navy>")));
    EXPECT_FALSE(plain.contains(QStringLiteral("Toggle")));
    EXPECT_TRUE(plain.contains(QStringLiteral("<img src=\"plus.gif\"></a><span class=\"key\"> -verbosity</span>")));
}

TEST(KeyHelpText, UsageAndKeysByCategoryWithoutMarkup)
{
    Table table;
    const QString text = TCommandKeysTextHelp(table.keys).Text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Usage of the command line prompt is follows:\n")));
    // A heading is recognised by the empty line before it and the colon at its end. The list must
    // equal the one of the category page, so hidden keys add no heading here either.
    EXPECT_EQ(captures(text, "\n\n([^\n]*):\n"), QStringList({"Source files", "Destination", "Logging", "Help"}));
    // The blanks between key and description are matched as one or more, which leaves the column
    // width free. Of these two switches only kfl offers ":off", in agreement with the HTML page.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\n  -kfl\\[:off\\] +Keep folder level\n"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\n  -kfs +Keep folder structure\n"))));
    EXPECT_TRUE(text.contains(QStringLiteral("\n      detail - Write detailed log file\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Make bold: now \u00e9")));
    EXPECT_FALSE(text.contains(QStringLiteral("-pack")));
    // Brace markup has to be removed, not shown: the added key's "{b}bold{/b}" reads "bold", and
    // no opening brace may remain anywhere.
    EXPECT_FALSE(text.contains(u'{'));
}

// The command line holds a script element, which must come out as visible text: "<" becomes
// "&lt;", "&" becomes "&amp;", and the quote and the leading hyphen become numeric entities. The
// whole page is compared, so the fixed frame around both texts counts too.
TEST(CommandLineErrorPage, ShowsTheCommandLineAsText)
{
    const QString page = CommandLineErrorPage(QStringLiteral("No source or destination"),
                                              QStringLiteral("-fo '<script>x</script>' a&b"));
    EXPECT_EQ(page, QStringLiteral("<b><font color=clRed>Error:</font></b><br>&nbsp;&nbsp;No source or destination"
                                   "<br>&nbsp;<br><b>Command line: </b><br>&nbsp;&nbsp;"
                                   "&#45;fo &#39;&lt;script&gt;x&lt;/script&gt;&#39; a&amp;b<p>&nbsp;<p><hr><p>"));
}
