/*
 * Splits shell-style text into arguments and quotes arguments so that the splitter restores them.
 * splitCommandText is a single pass over the characters with a quote state, and
 * quoteCommandArgument is its counterpart, which joinCommandArguments applies to each item.
 */
#include "options/cmdline/command_text.h"

namespace options {

QStringList splitCommandText(const QString& line)
{
    QStringList args;
    QString current;
    // Kept apart from current so that '' yields an empty argument: a '' b gives three. Quotes do
    // not end a word, so a"b c"d is the one argument ab cd.
    bool inWord = false;
    enum class Quote { None, Single, Double } quote = Quote::None;

    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        switch (quote) {
        case Quote::Single:
            if (c == u'\'')
                quote = Quote::None;
            else
                current += c;
            continue;
        case Quote::Double:
            if (c == u'"') {
                quote = Quote::None;
            } else if (c == u'\\' && i + 1 < line.size() && QStringView(u"\"\\$`").contains(line[i + 1])) {
                // Before other characters the backslash stays: \n in double quotes keeps both
                // characters.
                current += line[++i];
            } else {
                current += c;
            }
            continue;
        case Quote::None:
            break;
        }
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            if (inWord)
                args.append(current);
            current.clear();
            inWord = false;
        } else if (c == u'\'') {
            quote = Quote::Single;
            inWord = true;
        } else if (c == u'"') {
            quote = Quote::Double;
            inWord = true;
        } else if (c == u'\\' && i + 1 < line.size()) {
            // A backslash that ends the line has nothing to escape and falls to the branch below,
            // which keeps it.
            current += line[++i];
            inWord = true;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        args.append(current);
    return args;
}

QString quoteCommandArgument(const QString& argument)
{
    // Written bare, an empty argument would vanish when split.
    if (argument.isEmpty())
        return QStringLiteral("''");
    bool plain = true;
    for (QChar c : argument) {
        if (!(c.isLetterOrNumber() || QStringView(u"-_./=:,+%@").contains(c))) {
            plain = false;
            break;
        }
    }
    if (plain)
        return argument;
    QString quoted = QStringLiteral("'");
    for (QChar c : argument) {
        // A single quote cannot stand inside single quotes: close them, add an escaped quote,
        // reopen. it's becomes 'it'\''s'.
        if (c == u'\'')
            quoted += QStringLiteral("'\\''");
        else
            quoted += c;
    }
    quoted += u'\'';
    return quoted;
}

QString joinCommandArguments(const QStringList& arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString& a : arguments)
        quoted.append(quoteCommandArgument(a));
    return quoted.join(u' ');
}

}  // namespace options
