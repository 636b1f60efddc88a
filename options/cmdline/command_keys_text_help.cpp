/*
 * Writes the key help as plain text: the usage lines, then one block per category in the order of
 * GetCategories. Descriptions, comments and captions pass through PlainHelpText, which drops the
 * brace tags that the HTML pages turn into markup. Visibility and the off form are asked of the
 * key table, so derived tables can decide both.
 */
#include "options/cmdline/command_keys_text_help.h"

#include "foundation/language/gettext_instance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace options {

namespace {

QString keyName(const TCommandKeys& keys, const TCommandRecord& cmd)
{
    QString name = u'-' + HelpKeyName(cmd);
    if (keys.IsHelpCanOff(&cmd))
        name += QStringLiteral("[:off]");
    return name;
}

}  // namespace

// Translated before the tags go, so the lookup sees the text with its braces. "{b}Log{/b}" becomes
// "Log"; a brace without its partner stays.
QString PlainHelpText(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("\\{[^{}]*\\}"));
    return foundation::DefaultInstance().gettext(text).remove(tag);
}

QString TCommandKeysTextHelp::Text() const
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString text =
        PlainHelpText(QStringLiteral("Usage of the command line prompt is follows:")) + u'\n' + QStringLiteral("  ") +
        program + QStringLiteral(" <source> <destination> <options>\n") +
        PlainHelpText(QStringLiteral("Be sure to use quotations for any folders or file names with spaces.")) + u'\n';
    for (int i = 0; i < FKeys.CategoryCount(); ++i) {
        const TCommandKeyCategory& category = *FKeys.GetCategories(i);
        // Collected apart from text, so a category without a visible key leaves neither a heading
        // nor a blank line.
        QString lines;
        for (const PCommandRecord cmd : category.FList) {
            if (!FKeys.IsHelpCommandVisible(cmd))
                continue;
            const QString name = keyName(FKeys, *cmd);
            // Two blanks, a name padded to 20 and one blank make 23 characters, the indent of the
            // comment below; a longer name is not cut and pushes its description right.
            lines += QStringLiteral("  ") + name.leftJustified(20) + u' ' + PlainHelpText(cmd->Description) + u'\n';
            if (!cmd->Comment.isEmpty())
                lines += QString(23, u' ') + PlainHelpText(cmd->Comment) + u'\n';
            for (int a = 0; cmd->Format && a < cmd->Format->Count(); ++a) {
                const TPropertyRecord& alias = cmd->Format->Get(a);
                const QString description = alias.Description.isEmpty() ? alias.LongName : alias.Description;
                lines += QString(6, u' ') + alias.ShortName + QStringLiteral(" - ") + PlainHelpText(description) +
                         u'\n';
            }
        }
        if (lines.isEmpty())
            continue;
        text += u'\n';
        if (!category.FName.isEmpty())
            text += PlainHelpText(category.FName) + QStringLiteral(":\n");
        text += lines;
    }
    return text;
}

}  // namespace options
