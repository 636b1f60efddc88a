/*
 * Turns the arguments into "name=value" entries through TCmdParser. ProcessCommandLine must run
 * before KeyExists and Sources have anything to answer from. A second run replaces the entries and
 * sources, while a log name goes straight into the options.
 */
#include "app/cmdline/command_keys.h"

#include "options/cmdline/cmd_parser.h"

#include <utility>

namespace app {

const QStringList& TCommandKeys::KeyNames()
{
    static const QStringList names{QStringLiteral("log"), QStringLiteral("-fo"), QStringLiteral("-rename"),
                                   QStringLiteral("folder")};
    return names;
}

bool TCommandKeys::ProcessCommandLine(const QStringList& args)
{
    TCmdParser parser(KeyNames(), args);
    parser.Execute();
    m_entries = parser.FParams;
    m_sources.clear();
    for (const QString& entry : std::as_const(m_entries)) {
        // Splits at the first '=', so "log=a=b.txt" keeps the value "a=b.txt"; an entry without
        // '=' counts whole as both name and value.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = entry.left(eq);
        const QString value = entry.mid(eq + 1);
        if (name.startsWith(QLatin1Char('%')))
            m_sources.append(value);
        else if (name.compare(u"log", Qt::CaseInsensitive) == 0)
            m_options.SetLogFileName(value);
    }
    return !m_entries.isEmpty();
}

bool TCommandKeys::KeyExists(const QString& shortName, const QString& longName) const
{
    auto matches = [&](const QString& name) {
        // The default longName is empty and must match nothing.
        if (name.isEmpty())
            return false;
        // Switch entries are stored as "-name=", value keys as "name=value".
        const QString bare = name.startsWith(QLatin1Char('-')) ? name.mid(1) : name;
        // One leading dash is dropped on both sides, so "fo" and "-FO" both find the entry "-fo=".
        for (const QString& entry : m_entries) {
            const QString key = entry.left(entry.indexOf(QLatin1Char('=')));
            const QString bareKey = key.startsWith(QLatin1Char('-')) ? key.mid(1) : key;
            if (bareKey.compare(bare, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    return matches(shortName) || matches(longName);
}

}  // namespace app
