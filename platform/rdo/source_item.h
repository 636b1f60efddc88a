#pragma once
// The properties of one item as the source store holds them, for carrying
// over onto the item the writer builds: the message's own properties, its
// recipient rows, its attachments with theirs, and embedded messages at
// every depth.
//
// Values keep their stored form ([MS-PST] 2.3.3.4, [MS-OXCDATA] 2.11.1):
// little-endian fixed-size values, UTF-16LE strings without terminator,
// 8-bit strings in the item's code page, multi-valued types packed. A named
// property (source id 0x8000 and up) is given by its name, resolved through
// the source's name-to-id map, because its id means nothing in another store.
//
// Attachment data is not held here: it is streamed to the writer on its own.
//
// serialize() gives a compact byte form for sending an item between
// processes; deserialize() reads it back.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rdo {

// A named property's name: a property set with a number (LID) or a string.
struct SourcePropertyName {
    std::array<std::uint8_t, 16> set{};  // the GUID in its stored byte order
    bool isString = false;
    std::uint32_t number = 0;  // LID of a numeric name
    QString string;            // name of a string name
    friend bool operator==(const SourcePropertyName&, const SourcePropertyName&) = default;
};

struct SourceProperty {
    std::uint16_t id = 0;                    // the source's property id (for a named one: its id there)
    std::uint16_t type = 0;                  // the property type
    std::optional<SourcePropertyName> name;  // set for named properties
    QByteArray value;                        // the value's stored bytes
    friend bool operator==(const SourceProperty&, const SourceProperty&) = default;
};

// One set of properties: a message, a recipient row or an attachment.
using SourceProperties = std::vector<SourceProperty>;

struct SourceItem;

// An attachment's properties (its data left out); an attached message also
// carries the embedded message's own. `identity` names the attachment in its
// source (the OST's sub node of it): the writer pairs the attachment it is
// handed with these properties by it, so that one left out on either side
// moves no other onto the wrong properties. 0: not known, paired by position.
struct SourceAttachment {
    SourceProperties properties;
    std::shared_ptr<SourceItem> embedded;
    std::uint32_t identity = 0;
    friend bool operator==(const SourceAttachment& a, const SourceAttachment& b);
};

// Recipient rows in the source's order; attachments in the order the
// writer is handed them, paired by identity where they have one, else one
// for one by position.
struct SourceItem {
    SourceProperties properties;
    std::vector<SourceProperties> recipients;
    std::vector<SourceAttachment> attachments;
    friend bool operator==(const SourceItem&, const SourceItem&) = default;
};

// The property of that id among plain (not named) properties; null when absent.
const SourceProperty* findProperty(const SourceProperties& properties, std::uint16_t id);

// The source attachment the writer's attachment at `position`, of that
// identity (0: none known), takes its properties from: the one of that
// identity when the source names its attachments, else the one at the same
// position; null when there is none.
const SourceAttachment* pairedAttachment(const SourceItem& source, std::uint32_t identity, std::size_t position);

// The source's recipient rows as the writer's recipients take them: by type
// and order, the writer adding each type's recipients in the source's order.
// Borrows the item.
class RecipientRowPairing {
public:
    explicit RecipientRowPairing(const SourceItem& source);
    // The row the writer's next recipient of that PidTagRecipientType stands
    // for; null when the source holds no further row of the type.
    const SourceProperties* next(std::int32_t recipientType);

private:
    std::map<std::int32_t, std::vector<const SourceProperties*>> m_byType;
    std::map<std::int32_t, std::size_t> m_used;
};

// The type the store's tables of a message give a property of that id (the
// folder's contents table, the message's recipient and attachment tables);
// nullopt for an id none of them shows.
std::optional<std::uint16_t> tableTypeOf(std::uint16_t id);
// A plain property whose type is not the one its id has in those tables: the
// store would keep the value but leave its cell of the row empty, so such a
// value is not carried over.
bool hasWrongType(const SourceProperty& p);

// Removes the plain values whose type is not the one the store's tables give
// their property (kept, they would leave the folder's table without the
// cell), save those the writer never copies; each one removed is a line in
// `warnings` (when given), `of` saying whose when not the item's own.
void dropWrongTypes(SourceProperties& properties, const QString& of, QStringList* warnings);
// The same over an item, its recipients, its attachments and the messages
// attached to it.
void dropWrongTypes(SourceItem& item, QStringList* warnings);

QByteArray serialize(const SourceItem& item);
// Throws std::invalid_argument when the bytes are no serialized item (cut
// short, a wrong version, counts beyond the bytes, nesting too deep).
SourceItem deserialize(QByteArrayView bytes);

}  // namespace rdo
