/*
 * Builds the key help as one HTML string from fragments that virtual methods return. Text fixes
 * the order of the page, AddKeys walks the table in its own order, not by category, and AddKey
 * assembles one list item. TCommandKeysDHTMLHelp overrides only fragments, and three of them
 * belong together: GetKeyImage opens a link, GetAfterImage closes it and opens a DIV, and
 * GetAliasBlock closes the DIV. Key names go through HTMLEncode and descriptions through
 * PrepareHelpText.
 */
#include "options/cmdline/command_keys_help.h"

#include "foundation/format/html_encode.h"
#include "foundation/language/gettext_instance.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace options {

using foundation::translated;

// Works from one pair of braces to the next: in "{b}a & b{/b}" the braces become tags and only the
// text between them is encoded. Translation comes first, so the lookup sees the text with its
// braces.
QString PrepareHelpText(const QString& text)
{
    // Only the braces make tags: a "<" or "&" of the text itself is shown
    // as it stands ("<Log file name>" stays visible).
    const QString source = translated(text);
    QString prepared;
    qsizetype from = 0;
    while (from < source.size()) {
        const qsizetype open = source.indexOf(u'{', from);
        const qsizetype close = open < 0 ? -1 : source.indexOf(u'}', open + 1);
        // With no complete pair left, the rest is plain text, and a lone "{" is shown as it
        // stands.
        if (close < 0) {
            prepared += foundation::HTMLEncode(QStringView(source).mid(from), false);
            break;
        }
        prepared += foundation::HTMLEncode(QStringView(source).mid(from, open - from), false);
        prepared += u'<' + source.mid(open + 1, close - open - 1) + u'>';
        from = close + 1;
    }
    return prepared;
}

QString HelpKeyName(const TCommandRecord& Cmd)
{
    QString name = Cmd.ShortName;
    // Strips any mix of the three characters. The empty check comes first because front() needs a
    // character, and a name made only of them ends up empty.
    while (!name.isEmpty() && (name.front() == u'-' || name.front() == u'/' || name.front() == u'\\'))
        name.remove(0, 1);
    return name;
}

TCommandKeysHelp::TCommandKeysHelp(TCommandKeys& Keys) : FKeys(Keys)
{
    // Sorting changes the table itself, so its GetCategories follows the sorted order for every
    // other user as well.
    FKeys.SortCategories();
}

QString TCommandKeysHTMLHelp::Text() const
{
    QString builder = GetHeader() + GetStyle() + GetUsageBlock() + GetNotes() + GetOptionsHeader();
    AddKeys(builder);
    return builder;
}

QString TCommandKeysHTMLHelp::GetAliasDescription(const TPropertyRecord& Alias) const
{
    return PrepareHelpText(Alias.Description.isEmpty() ? Alias.ShortName : Alias.Description);
}

QString TCommandKeysHTMLHelp::GetHeader() const
{
    return QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
}

QString TCommandKeysHTMLHelp::GetStyle() const
{
    struct Rule {
        const char* selector;
        const char* rules;
    };
    static const Rule rules[] = {
        {"body", "font-family: Calibri;\r\n  font-size: 12pt;"},
        {".key", "color: black;\r\n  font-weight: bold;"},
        {".key_desc", "color: black;"},
        {".key_off", "color: gray;"},
        {".key_img", "position: relative;\r\n  left: -18px;"},
        {".cmd", "color: DeepSkyBlue;\r\n  font-weight: bold;\r\n  font-size: 120%;"},
        {".cmd_comment", "font-weight: bold;"},
        {".macro", "font-weight: bold;"},
        {".macro_sample", "color: Goldenrod;\r\n  font-weight: bold;"},
    };
    QString style = QStringLiteral("<STYLE type=\"text/css\">\r\n");
    for (const Rule& rule : rules)
        style += QString::fromLatin1(rule.selector) + QStringLiteral(" {\r\n  ") + QString::fromLatin1(rule.rules) +
                 QStringLiteral("\r\n}\r\n");
    return style + QStringLiteral("</STYLE>");
}

// Returned with the angle brackets already encoded, because GetUsageBlock appends it unchanged; an
// override has to do the same.
QString TCommandKeysHTMLHelp::GetUsageArgs() const
{
    return QStringLiteral(" \"&lt;source&gt;\" \"&lt;destination&gt;\" &lt;options&gt;");
}

QString TCommandKeysHTMLHelp::GetUsageBlock() const
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QStringLiteral("<basefont face=\"Calibri\">") +
           PrepareHelpText(QStringLiteral("Usage of the command line prompt is follows:")) +
           QStringLiteral("<p class=\"cmd\">") + foundation::HTMLEncode(program, false) + u' ' + GetUsageArgs() +
           QStringLiteral("</p>") + QStringLiteral("<p class=\"cmd_comment\">") +
           PrepareHelpText(QStringLiteral("Be sure to use quotations for any folders or file names with spaces.")) +
           QStringLiteral("</p>\r");
}

QString TCommandKeysHTMLHelp::GetOptionsHeader() const
{
    return QStringLiteral("<P><b>") + PrepareHelpText(QStringLiteral("Options:")) + QStringLiteral("</b>\r<UL>\r");
}

QString TCommandKeysHTMLHelp::GetKeyImage(const TCommandRecord& Cmd) const
{
    if (!hasAliases(Cmd))
        return QString();
    // The link target is "prop" and the format's address in decimal, so it identifies the format
    // only in this process and while the format lives. Reading Cmd.Format without a null check
    // relies on hasAliases being false for a record without a format.
    return QStringLiteral("<a href=prop") + QString::number(reinterpret_cast<quintptr>(Cmd.Format.get())) +
           QStringLiteral(" class=\"key_img\">") +
           (Cmd.Format->FVisible ? QStringLiteral("<img src=\"minus.gif\">")
                                 : QStringLiteral("<img src=\"plus.gif\">")) +
           QStringLiteral("</a>");
}

QString TCommandKeysHTMLHelp::GetAliasList(const TCommandRecord& Cmd) const
{
    QString list;
    for (int i = 0; Cmd.Format && i < Cmd.Format->Count(); ++i) {
        const TPropertyRecord& alias = Cmd.Format->Get(i);
        list += QStringLiteral("<li><font color=Navy><b>  ") + foundation::HTMLEncode(alias.ShortName, false) +
                QStringLiteral("</b></font> - ") + GetAliasDescription(alias);
    }
    return list;
}

// The static page leaves a folded list out altogether, so a change of FVisible shows only after
// Text has run again.
QString TCommandKeysHTMLHelp::GetAliasBlock(const TCommandRecord& Cmd) const
{
    if (!Cmd.Format || !Cmd.Format->FVisible)
        return QString();
    return QStringLiteral("<UL>") + GetAliasList(Cmd) + QStringLiteral("</UL>");
}

void TCommandKeysHTMLHelp::AddKey(const TCommandRecord& Cmd, QString& Builder) const
{
    if (!FKeys.IsHelpCommandVisible(&Cmd))
        return;
    QString name = foundation::HTMLEncode(HelpKeyName(Cmd), false);
    if (FKeys.IsHelpCanOff(&Cmd))
        name += QStringLiteral("<span class=\"key_off\">:off</span>");
    // Kept because its emptiness also decides on GetAfterImage below. In the dynamic page, an
    // image for a key without aliases would open a DIV that nothing closes.
    const QString image = GetKeyImage(Cmd);
    Builder += QStringLiteral("<li>") + image + QStringLiteral("<span class=\"key\"> -") + name +
               QStringLiteral("</span><span class=\"key_desc\"> - ") + PrepareHelpText(Cmd.Description) +
               QStringLiteral("</span>\r");
    if (!Cmd.Comment.isEmpty())
        Builder += QStringLiteral("<br><font color=gray>") + translated(Cmd.Comment) + QStringLiteral("</font>\r");
    if (!image.isEmpty())
        Builder += GetAfterImage();
    if (hasAliases(Cmd))
        Builder += GetAliasBlock(Cmd);
}

void TCommandKeysHTMLHelp::AddKeys(QString& Builder) const
{
    for (int i = 0; i < FKeys.CommandCount(); ++i)
        AddKey(*FKeys.GetCommands(i), Builder);
}

QString TCommandKeysDHTMLHelp::GetHeader() const
{
    // The parts are joined without line breaks, so statements need their own semicolons and a line
    // comment would swallow the rest. The first click finds display unset, hides the list and
    // shows plus.gif; the next one restores both.
    static const char* const parts[] = {
        "<SCRIPT LANGUAGE=\"JavaScript\">function Toggle(node)",
        "{",
        " if (node.nextSibling.style.display == 'none')",
        "{",
        "if (node.children.length > 0)",
        "{",
        "if (node.children.item(0).tagName == \"IMG\")",
        "{",
        "node.children.item(0).src = \"minus.gif\";",
        "}",
        "}",
        "node.nextSibling.style.display = '';",
        "}",
        "else{",
        "if (node.children.length > 0)",
        "{",
        "if (node.children.item(0).tagName == \"IMG\")",
        "{",
        "node.children.item(0).src = \"plus.gif\";",
        "}",
        "}",
        "node.nextSibling.style.display = 'none';",
        "}",
        "}</SCRIPT>",
    };
    QString script = QStringLiteral("\r");
    for (const char* part : parts)
        script += QString::fromLatin1(part);
    return script;
}

QString TCommandKeysDHTMLHelp::GetOptionsHeader() const
{
    return QStringLiteral("<P><b>") + PrepareHelpText(QStringLiteral("Options:")) +
           QStringLiteral("</b>\r<UL style=\"list-style: none\">\r");
}

QString TCommandKeysDHTMLHelp::GetKeyImage(const TCommandRecord& Cmd) const
{
    if (!hasAliases(Cmd))
        return QString();
    // The link stays open here, so the key's name and description become clickable too. The image
    // has to be its first child, where Toggle looks for it, and minus.gif fits a list that starts
    // unfolded.
    return QStringLiteral(
        "<A onClick=\"Toggle(this)\" style=\"cursor: hand\" class=\"key_img\"><IMG SRC=\"minus.gif\">");
}

QString TCommandKeysDHTMLHelp::GetAfterImage() const
{
    // Toggle folds the link's next sibling, so nothing, not even a blank, may stand between the
    // two tags.
    return QStringLiteral("</A><DIV>");
}

QString TCommandKeysDHTMLHelp::GetAliasBlock(const TCommandRecord& Cmd) const
{
    // FVisible is not consulted: the list is always in the page and the script alone hides it.
    return QStringLiteral("<UL style=\"list-style: none\">") + GetAliasList(Cmd) + QStringLiteral("</UL></DIV>");
}

}  // namespace options
