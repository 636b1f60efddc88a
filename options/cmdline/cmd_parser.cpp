/*
 * Walks the arguments once from left to right and turns them into entry strings. The constructor
 * sorts the key names into switches and value keys, stored without the switch's dash. Execute
 * looks up each argument that no value key has taken: first as a whole key, then as a dashed key
 * with a value glued on, and otherwise as a positional. It starts from cleared results, so a
 * parser can run again.
 */
#include "options/cmdline/cmd_parser.h"

namespace options {

namespace {

constexpr QChar kEnDash(0x2013);

bool isDash(QChar c)
{
    return c == u'-' || c == kEnDash;
}

}  // namespace

TCmdParser::TCmdParser(const QStringList& keys, const QStringList& args) : m_args(args)
{
    for (const QString& k : keys) {
        if (k.startsWith(u'-'))
            m_keys.append({k.mid(1), true});
        else if (!k.isEmpty())
            m_keys.append({k, false});
    }
}

const TCmdParser::Key* TCmdParser::findKey(const QString& name) const
{
    for (const Key& k : m_keys) {
        if (k.name.compare(name, Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

const TCmdParser::Key* TCmdParser::findLeadingKey(const QString& token, qsizetype* length) const
{
    // The full length is tried first so that the longest key wins: with keys "l" and "limit",
    // "limit10" gives "limit" and length 5, not "l".
    for (qsizetype n = token.size(); n > 0; --n) {
        QStringView head = QStringView(token).left(n);
        for (const Key& k : m_keys) {
            if (QStringView(k.name).compare(head, Qt::CaseInsensitive) == 0) {
                *length = n;
                return &k;
            }
        }
    }
    return nullptr;
}

void TCmdParser::Execute()
{
    FParams.clear();
    UnknowParams = 0;
    int position = 1;  // the program path is positional 0
    bool keySeen = false;

    auto addPositional = [&](const QString& value) {
        if (!keySeen)
            ++UnknowParams;
        // An empty argument still takes a number but leaves no entry: "a", "", "b" give "%1=a" and
        // "%3=b".
        if (!value.isEmpty())
            FParams.append(QLatin1Char('%') + QString::number(position) + QLatin1Char('=') + value);
        ++position;
    };

    for (qsizetype i = 1; i < m_args.size(); ++i) {
        const QString& arg = m_args[i];
        qsizetype dashes = 0;
        while (dashes < arg.size() && isDash(arg[dashes]))
            ++dashes;
        const bool prefixed = dashes > 0;
        // A run of dashes counts as one prefix; an argument of dashes alone leaves an empty token
        // and becomes a positional.
        const QString token = arg.mid(dashes);

        if (const Key* key = token.isEmpty() ? nullptr : findKey(token)) {
            keySeen = true;
            if (key->isSwitch) {
                FParams.append(QLatin1Char('-') + token + QLatin1Char('='));
                continue;
            }
            QString value = i + 1 < m_args.size() ? m_args[++i] : QString();
            FParams.append(token + QLatin1Char('=') + value);
            if (token.compare(u"list", Qt::CaseInsensitive) == 0 || token.compare(u"l", Qt::CaseInsensitive) == 0) {
                // Counting starts again after this key: "list f.txt out" gives "list=f.txt" and
                // "%2=out" with UnknowParams 2.
                keySeen = false;
                ++UnknowParams;
                ++position;
            }
            continue;
        }

        if (prefixed && !token.isEmpty()) {
            qsizetype length = 0;
            if (findLeadingKey(token, &length) && length < token.size()) {
                FParams.append(token.left(length) + QLatin1Char('=') + token.mid(length));
                continue;
            }
            // An argument is never cut, so an unknown key is always an error:
            // gluing it onto the previous value would change that value.
            FParams.clear();
            throw EInvalidParam(QStringLiteral("Unknown param ") + token);
        }

        addPositional(arg);
    }
}

}  // namespace options
