/*
 * Maps recipient type values to lists, fills in missing display names and joins a list's names or
 * addresses into one text of limited length.
 */
#include "engine/ost/mail_recipient.h"

namespace engine {

TRecipientType recipientTypeOf(std::uint32_t value)
{
    switch (value) {
    case 0:
        return TRecipientType::rtOriginator;
    case 1:
        return TRecipientType::rtTo;
    case 2:
        return TRecipientType::rtCC;
    case 3:
        return TRecipientType::rtBCC;
    default:
        return TRecipientType::rtUnknown;
    }
}

void TMailRecipient::NormalizeDisplayName()
{
    // An existing display name is never replaced, so a second call changes nothing.
    if (AddrType != QLatin1String("SMTP") || !DisplayName.isEmpty())
        return;
    if (!RecipientDisplayName.isEmpty() && !EMail.isEmpty())
        DisplayName = RecipientDisplayName + QLatin1String(" <") + EMail + QLatin1Char('>');
    else
        DisplayName = EMail;
}

TMailRecipient& TRecipientList::Add(int row)
{
    // Both lists grow together, so one index fits both. The returned reference holds only until
    // the next Add, which may move the items.
    m_rows.append(row);
    m_items.append(TMailRecipient{});
    return m_items.last();
}

namespace {

template <typename Field>
QString joined(const QList<TMailRecipient>& items, int maxChars, Field field)
{
    QString text;
    for (const TMailRecipient& r : items) {
        // The comma counts towards the limit: with maxChars 5, "Ann", "Bob" and "Cy" give
        // "Ann,Bob", the text passing 5 at "Ann,Bob,".
        text += r.*field + QLatin1Char(',');
        if (text.size() > maxChars)
            break;
    }
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

}  // namespace

QString TRecipientList::Caption(int maxChars) const
{
    return joined(m_items, maxChars, &TMailRecipient::DisplayName);
}

QString TRecipientList::EMails(int maxChars) const
{
    return joined(m_items, maxChars, &TMailRecipient::EMail);
}

}  // namespace engine
