// An item's recipients come one by one (carryOver pairs them with the
// source item's rows) or from one source that brings each its own row
// (paired by whoever feeds them, from the same item): never both, or the
// two pairings would each give the item's first rows away.
#include "platform/pst/messaging/message_draft.h"
#include "platform/rdo/session.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <stdexcept>

namespace {

constexpr std::uint16_t kMark = 0x5FFF;

QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

rdo::SourceProperties row(std::uint32_t type, std::uint32_t mark)
{
    return {{0x0C15, 0x0003, std::nullopt, le32(type)}, {kMark, 0x0003, std::nullopt, le32(mark)}};
}

// One recipient with the row its feeder paired it with.
class OneRecipient final : public rdo::RecipientSource {
public:
    explicit OneRecipient(std::shared_ptr<const rdo::SourceProperties> row) : m_row(std::move(row)) {}
    std::optional<Recipient> next() override
    {
        if (m_given)
            return std::nullopt;
        m_given = true;
        return Recipient{"Fed", "fed@example.com", "SMTP", 1, m_row};
    }

private:
    std::shared_ptr<const rdo::SourceProperties> m_row;
    bool m_given = false;
};

}  // namespace

TEST(ItemRecipients, AnItemTakesThemOneByOneOrFromOneSourceNotBoth)
{
    auto source = std::make_shared<rdo::SourceItem>();
    source->recipients = {row(1, 10), row(1, 11)};
    // What a feeder pairing from the same item gives its first To recipient.
    const std::shared_ptr<const rdo::SourceProperties> first(source, &source->recipients[0]);
    {
        rdo::Item item(QStringLiteral("IPM.Note"));
        item.addRecipient("One", "one@example.com", "SMTP", 1);
        EXPECT_THROW(item.addRecipients(std::make_unique<OneRecipient>(first)), std::logic_error);
    }
    {
        rdo::Item item(QStringLiteral("IPM.Note"));
        item.addRecipients(std::make_unique<OneRecipient>(first));
        EXPECT_THROW(item.addRecipient("One", "one@example.com", "SMTP", 1), std::logic_error);
    }
    // One by one, each takes the next row of its type.
    rdo::Item item(QStringLiteral("IPM.Note"));
    item.addRecipient("One", "one@example.com", "SMTP", 1);
    item.addRecipient("Two", "two@example.com", "SMTP", 1);
    item.carryOver(*source, rdo::SentState::Sent);
    const std::unique_ptr<pst::messaging::MessageDraft> draft = item.takeDraft();
    ASSERT_EQ(draft->recipients.size(), 2u);
    EXPECT_EQ(draft->recipients[0].properties.find(kMark)->asInteger32(), 10);
    EXPECT_EQ(draft->recipients[1].properties.find(kMark)->asInteger32(), 11);
}
