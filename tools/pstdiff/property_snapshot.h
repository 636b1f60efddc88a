#pragma once
// The properties of one message as libpff reads them, with its recipients,
// attachments and embedded messages, in a form that compares across stores:
// named properties are keyed by property set and name or number (resolved
// through the file's own name-to-id map), 8-bit and Unicode strings both as
// UTF-8 text, fixed-size values cut to their type's size.

#include "engine/ost/libpff_api.h"

#include <QByteArray>
#include <QString>

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pstdiff {

struct PropertyKey {
    bool named = false;
    std::uint16_t id = 0;   // the tag's id; for a named property 0 (the name is the key)
    QByteArray guid;        // 16 bytes of the property set (named only)
    bool isString = false;  // named by string rather than by number
    std::uint32_t number = 0;
    QString name;

    friend bool operator==(const PropertyKey&, const PropertyKey&) = default;
    friend std::strong_ordering operator<=>(const PropertyKey& a, const PropertyKey& b);
    QString text() const;
};

struct PropertyValue {
    std::uint16_t type = 0;  // string8 types are given as their Unicode twins
    QByteArray data;
    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

using PropertyMap = std::map<PropertyKey, PropertyValue>;

struct MessageSnapshot;

struct AttachmentSnapshot {
    PropertyMap properties;
    std::unique_ptr<MessageSnapshot> embedded;
};

struct MessageSnapshot {
    PropertyMap properties;
    std::vector<PropertyMap> recipients;
    std::vector<AttachmentSnapshot> attachments;
    QString readError;  // what could not be read, if anything
};

// The message item's snapshot; 8-bit strings are decoded in the code page the
// message declares, else in fileCodePage.
MessageSnapshot readMessage(libpff_item_t* message, int fileCodePage);
// One record set of an item.
PropertyMap readRecordSet(libpff_record_set_t* set, int codePage);

// Typed looks into a property map.
const PropertyValue* findTag(const PropertyMap& map, std::uint16_t id);
QString stringOf(const PropertyMap& map, std::uint16_t id);
std::uint64_t fileTimeOf(const PropertyMap& map, std::uint16_t id);
std::optional<std::int32_t> int32Of(const PropertyMap& map, std::uint16_t id);

}  // namespace pstdiff
