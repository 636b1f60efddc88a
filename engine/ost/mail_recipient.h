#pragma once
// Senders and recipients of a mail as the converter takes them.

#include <QList>
#include <QString>

#include <cstdint>

namespace engine {

enum class TRecipientType : std::uint8_t { rtOriginator, rtTo, rtCC, rtBCC, rtUnknown };
inline constexpr int kRecipientTypeCount = 5;

// The list a recipient type value (PidTagRecipientType, MS-OXOMSG 2.2.3.1)
// belongs to; values outside 0..3 (including flagged ones) are rtUnknown.
TRecipientType recipientTypeOf(std::uint32_t value);

struct TMailRecipient {
    QString DisplayName;
    QString RecipientDisplayName;
    QString AddrType;
    QString EMail;

    // For an SMTP address without display name: "Name <address>" or the address.
    void NormalizeDisplayName();
    friend bool operator==(const TMailRecipient&, const TMailRecipient&) = default;
};

class TRecipientList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    const TMailRecipient& GetItem(int index) const { return m_items.at(index); }
    const TMailRecipient& Items(int index) const { return GetItem(index); }
    // `row`: the recipient's row in its message's recipient table (-1: none).
    TMailRecipient& Add(int row = -1);
    // The row the recipient at that index was read from; -1 when none.
    int Row(int index) const { return m_rows.at(index); }
    const QList<TMailRecipient>& items() const { return m_items; }

    // The display names (or addresses) joined with ",", cut after the entry
    // with which the text first grows longer than maxChars.
    QString Caption(int maxChars) const;
    QString EMails(int maxChars) const;

private:
    QList<TMailRecipient> m_items;
    QList<int> m_rows;
};

}  // namespace engine
