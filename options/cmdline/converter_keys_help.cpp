/*
 * Builds the HTML that converters add to the general key help: alias descriptions, the notes on
 * destination macros, the category blocks and the page for a failed command line. The classes
 * override hooks of the base help page, and AddKeys in turn calls virtual header and footer
 * methods that a subclass can replace. Text from outside the markup is encoded before it is joined
 * to the tags.
 */
#include "options/cmdline/converter_keys_help.h"

#include "foundation/format/html_encode.h"
#include "foundation/language/gettext_instance.h"
#include "options/cmdline/destination_macro.h"

namespace options {

using foundation::translated;

QString TConverterCommandKeysHTMLHelp::GetAliasDescription(const TPropertyRecord& Alias) const
{
    QString description = foundation::DefaultInstance().gettext(Alias.Description);
    // The test is on the untranslated text, because gettext catalogues keep their header under the
    // empty id and the lookup above may return that. The name is put in after translation, so a
    // translator can place %s freely: "PDF" gives "convert to PDF".
    if (Alias.Description.isEmpty())
        description = translated("convert to %s").replace(QStringLiteral("%s"), Alias.LongName);
    return foundation::HTMLEncode(description, false);
}

QString TConverterCommandKeysHTMLHelp::GetNotes() const
{
    QString notes = translated("Note you can use macros in the destination path") +
                    QStringLiteral(":<UL><li>&nbsp;<span class=\"macro\">&lt;DATE[:format]&gt;</span> - ") +
                    translated("current date, default format is ") +
                    QStringLiteral("yyyymmdd<li>&nbsp;<span class=\"macro\">&lt;TIME[:format]&gt;</span> - ") +
                    translated("current time, default format is ") + QStringLiteral("hhmmss</UL>");
    // A key table without an owner gets the list of macros and no worked example.
    if (FKeys.Owner()) {
        const QString sample = QStringLiteral("/out/<DATE>_<TIME:hhmm>");
        // The sample is shown encoded, since a browser would take a bare <DATE> for a tag. Its
        // result is worked out by the real macro code at the current time.
        notes += QStringLiteral("<p class=\"macro_sample\">") + translated("For example: destination") +
                 QStringLiteral(" \"") + foundation::HTMLEncode(sample, false) + QStringLiteral("\" ") +
                 translated("produce file") + u' ' + foundation::HTMLEncode(ProcessDestinationMacro(sample), false) +
                 QStringLiteral("</p>");
    }
    return notes;
}

void TCategoryCommandKeysHTMLHelp::AddKeys(QString& Builder) const
{
    for (int i = 0; i < FKeys.CategoryCount(); ++i) {
        const TCommandKeyCategory& category = *FKeys.GetCategories(i);
        Builder += GetCategoryHeader(category);
        for (const PCommandRecord cmd : category.FList)
            AddKey(*cmd, Builder);
        Builder += GetCategoryFooter(category);
    }
}

QString TCategoryCommandKeysHTMLHelp::GetCategoryHeader(const TCommandKeyCategory& Category) const
{
    if (Category.FName.isEmpty())
        return QString();
    return QStringLiteral("<h1>") + PrepareHelpText(Category.FName) + QStringLiteral("</h1>");
}

QString TCategoryCommandKeysHTMLHelp::GetCategoryFooter(const TCommandKeyCategory&) const
{
    // The rule also follows a category without a name, which has no heading.
    return QStringLiteral("<hr>");
}

QString CommandLineErrorPage(const QString& Message, const QString& CommandLine)
{
    // Both texts may hold "<" or "&", for instance a destination with <DATE>; unencoded, such
    // parts would vanish from the page or change its layout.
    return QStringLiteral("<b><font color=clRed>Error:</font></b><br>&nbsp;&nbsp;") +
           foundation::HTMLEncode(Message, false) + QStringLiteral("<br>&nbsp;<br>") +
           QStringLiteral("<b>Command line: </b><br>&nbsp;&nbsp;") + foundation::HTMLEncode(CommandLine, false) +
           QStringLiteral("<p>&nbsp;<p><hr><p>");
}

}  // namespace options
