/*
 * Checks that source items come back unchanged from serialize and deserialize, that damaged bytes
 * are refused with std::invalid_argument, and how an attachment is paired with one of a source
 * item. Small builders make the items: cases() collects the different kinds and nested() makes a
 * chain of embedded messages. The round trip is judged by the items' equality, so another test
 * checks that this equality looks into embedded messages. The damage test picks cases by index, so
 * their order matters.
 */
#include "platform/rdo/source_item.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using rdo::SourceAttachment;
using rdo::SourceItem;
using rdo::SourceProperty;
using rdo::SourcePropertyName;

SourcePropertyName numericName(std::uint8_t first, std::uint32_t lid)
{
    SourcePropertyName n;
    n.set[0] = first;
    n.set[15] = 0x46;
    n.number = lid;
    return n;
}

SourcePropertyName stringName(QString name)
{
    SourcePropertyName n;
    n.set[3] = 0x02;
    n.isString = true;
    n.string = std::move(name);
    return n;
}

// Depth 0 ends the recursion with an item that has no attachment; nested(3) makes four items
// joined by three attachments. Each call creates new items, so two results share no pointer.
SourceItem nested(int depth)
{
    SourceItem item;
    // The length is passed because the value holds NULs, at which a C string would end.
    item.properties.push_back({0x0037, 0x001F, std::nullopt, QByteArray("d\0e\0", 4)});
    if (depth > 0) {
        SourceAttachment a;
        a.properties.push_back({0x3705, 0x0003, std::nullopt, QByteArray("\x05\0\0\0", 4)});
        a.embedded = std::make_shared<SourceItem>(nested(depth - 1));
        item.attachments.push_back(std::move(a));
    }
    return item;
}

struct Case {
    const char* name;
    SourceItem item;
};

std::vector<Case> cases()
{
    std::vector<Case> list;
    list.push_back({"empty", {}});

    SourceItem plain;
    plain.properties.push_back({0x001A, 0x001F, std::nullopt, QByteArray("I\0P\0M\0", 6)});
    plain.properties.push_back({0x0E07, 0x0003, std::nullopt, QByteArray("\x09\0\0\0", 4)});
    plain.properties.push_back({0x1000, 0x001F, std::nullopt, QByteArray()});  // present but empty
    // More bytes than a 16-bit length can count.
    plain.properties.push_back({0x3FFF, 0x0102, std::nullopt, QByteArray(300000, '\xAB')});
    list.push_back({"plain", plain});

    SourceItem named;
    named.properties.push_back({0x8003, 0x0102, numericName(0x02, 0x8216), QByteArray("\x04\x30\x04\x30", 4)});
    named.properties.push_back({0x8100, 0x0003, numericName(0xFF, 0xFFFFFFFFu), QByteArray("\x01\0\0\0", 4)});
    named.properties.push_back({0x8101, 0x101F, stringName(QStringLiteral("Keywords")), QByteArray("\1\0\0\0", 4)});
    // The name holds a letter outside ASCII and a character that takes a surrogate pair in a
    // QString.
    named.properties.push_back({0x8102, 0x001F, stringName(QString::fromUtf8("Zähler 🙂")), QByteArray("x\0", 2)});
    // An empty string is still a name, unlike std::nullopt, and has to come back as one.
    named.properties.push_back({0x8103, 0x000B, stringName(QString()), QByteArray("\1\0", 2)});
    list.push_back({"named", named});

    SourceItem rows;
    rows.recipients.push_back({{0x0C15, 0x0003, std::nullopt, QByteArray("\1\0\0\0", 4)}});
    rows.recipients.push_back({});
    rows.attachments.push_back({{{0x370E, 0x001F, std::nullopt, QByteArray("a\0", 2)}}, nullptr});
    // An attachment with nothing but an identity, so that the identity is tested without
    // properties or an embedded message beside it.
    rows.attachments.push_back({});
    rows.attachments.back().identity = 0x8025;
    list.push_back({"recipients and attachments", rows});

    list.push_back({"embedded three deep", nested(3)});
    return list;
}

TEST(SourceItemSerialization, EveryKindOfItemRoundTrips)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = rdo::serialize(c.item);
        EXPECT_EQ(rdo::deserialize(bytes), c.item);
    }
}

TEST(SourceItemSerialization, EqualityLooksIntoEmbeddedMessages)
{
    // The two chains are separate objects, so an equality that compared only the shared pointers
    // would fail the ASSERT_EQ.
    SourceItem a = nested(2);
    SourceItem b = nested(2);
    ASSERT_EQ(a, b);
    // The change lies in the innermost item, two messages down, so the comparison has to follow
    // the whole chain.
    b.attachments[0].embedded->attachments[0].embedded->properties[0].value = "x";
    EXPECT_NE(a, b);
    SourceItem c = nested(2);
    c.attachments[0].embedded->attachments[0].identity = 0x8045;
    EXPECT_NE(a, c);
}

TEST(SourceAttachmentPairing, ByIdentityWhereTheSourceNamesItsAttachmentsElseByPosition)
{
    auto source = [](std::initializer_list<std::uint32_t> identities) {
        SourceItem item;
        for (std::uint32_t identity : identities) {
            item.attachments.emplace_back();
            item.attachments.back().identity = identity;
        }
        return item;
    };
    struct Pairing {
        const char* name;
        SourceItem source;
        std::uint32_t identity;
        std::size_t position;
        int expected;  // index into the source's attachments; -1: none
    };
    // Where the source has identities, the position does not count: 0x65 at position 2 is found at
    // index 1, and 0x45 finds nothing although position 1 exists. Where they are all 0 the
    // position decides, even for an attachment that has an identity itself.
    const Pairing pairings[] = {
        {"the same identity elsewhere in the list", source({0x25, 0x65}), 0x65, 2, 1},
        {"an identity the source lacks", source({0x25, 0x65}), 0x45, 1, -1},
        {"no identity beside named ones", source({0x25, 0x65}), 0, 0, -1},
        {"unnamed source attachments, by position", source({0, 0}), 0x45, 1, 1},
        {"past the end of unnamed ones", source({0}), 0, 1, -1},
    };
    for (const Pairing& p : pairings) {
        SCOPED_TRACE(p.name);
        // The result is compared by address below, so it must point into p.source and not to an
        // equal copy.
        const SourceAttachment* found = rdo::pairedAttachment(p.source, p.identity, p.position);
        if (p.expected < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, &p.source.attachments[std::size_t(p.expected)]);
    }
}

TEST(SourceItemSerialization, DamagedBytesAreRefused)
{
    // Index 2 is "named" and index 3 "recipients and attachments". With the nested attachments
    // added, one item holds names, recipients and embedded messages, so the cuts fall inside each
    // of these.
    SourceItem item = cases()[2].item;
    item.recipients = cases()[3].item.recipients;
    item.attachments = nested(2).attachments;
    const QByteArray bytes = rdo::serialize(item);
    // Every cut, anywhere, is noticed.
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(rdo::deserialize(QByteArrayView(bytes).first(n)), std::invalid_argument) << "cut at " << n;

    const std::pair<const char*, QByteArray> damaged[] = {
        {"another version", QByteArray("TSI\x01", 4) + bytes.mid(4)},
        {"trailing bytes", bytes + QByteArray(1, '\0')},
        // A property count far beyond the bytes that follow.
        {"huge count", QByteArray("TSI\x02\xFF\xFF\xFF\xFF\x0F", 9)},
        // An embedded message inside itself, deeper than any real one.
        {"endless nesting",
         [] {
             QByteArray b("TSI\x02", 4);
             for (int i = 0; i < 100; ++i)
                 // No properties, no recipients, one attachment: no properties, no identity, embedded.
                 b += QByteArray("\0\0\x01\0\0\x01", 6);
             return b;
         }()},
    };
    for (const auto& [name, data] : damaged)
        EXPECT_THROW(rdo::deserialize(data), std::invalid_argument) << name;
}

}  // namespace
