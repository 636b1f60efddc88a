#pragma once
// What a writer hands the store to add one message: its properties, named
// properties, recipients and attachments, in the store's own value form. The
// store adds what the format requires that only it can know (the message
// size on disk, node ids, row ids and versions, the folder's table rows,
// the has-attachments flag, attachment sizes) and keeps everything given.

#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_tag.h"
#include "platform/pst/ltp/property_value.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pst::messaging {

// Named properties are given by name (ltp::PropertyName); the store maps
// them to property ids through its name-to-id map.
using ltp::PropertyName;

// Properties by tag and by name, in the order they were first set. Setting a
// property id (or name) that is present replaces its value and type.
class PropertyBag {
public:
    void set(ltp::PropertyTag tag, ltp::PropertyValue value);
    void setNamed(const PropertyName& name, ltp::PropertyValue value);
    bool remove(ltp::PropertyId id);
    bool removeNamed(const PropertyName& name);

    const ltp::PropertyValue* find(ltp::PropertyId id) const;
    const ltp::PropertyValue* findNamed(const PropertyName& name) const;

    const std::vector<std::pair<ltp::PropertyTag, ltp::PropertyValue>>& values() const { return m_values; }
    const std::vector<std::pair<PropertyName, ltp::PropertyValue>>& namedValues() const { return m_named; }
    bool empty() const { return m_values.empty() && m_named.empty(); }

private:
    std::vector<std::pair<ltp::PropertyTag, ltp::PropertyValue>> m_values;
    std::vector<std::pair<PropertyName, ltp::PropertyValue>> m_named;
};

// One row of the recipient table: PidTagRecipientType, PidTagDisplayName,
// PidTagAddressType, PidTagEmailAddress, PidTagEntryId and what else is known.
struct RecipientDraft {
    PropertyBag properties;
};

struct MessageDraft;

// An attachment: by value (PidTagAttachMethod 1 with PidTagAttachDataBinary)
// or an embedded message (method 5, `embedded` set).
struct AttachmentDraft {
    PropertyBag properties;
    std::unique_ptr<MessageDraft> embedded;
};

struct MessageDraft {
    PropertyBag properties;  // PidTagMessageClass among them
    std::vector<RecipientDraft> recipients;
    std::vector<AttachmentDraft> attachments;
};

}  // namespace pst::messaging
