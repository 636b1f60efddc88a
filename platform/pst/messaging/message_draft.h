#pragma once
// What a writer hands the store to add one message: its properties, named
// properties, recipients and attachments, in the store's own value form. The
// store adds what the format requires that only it can know (the message
// size on disk, node ids, row ids and versions, the folder's table rows,
// the has-attachments flag, attachment sizes) and keeps everything given.

#include "platform/pst/ltp/name_id_map.h"
#include "platform/pst/ltp/property_type_sizes.h"
#include "platform/pst/ltp/property_value.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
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

// An attachment's data, read in pieces while its message is written: a large
// attachment passes through memory one block at a time, on its way from
// where it is read to the data blocks of the file.
class DataSource {
public:
    virtual ~DataSource() = default;
    // Fills the front of `buffer` with the bytes after those given so far and
    // says how many it gave; 0 at the end. nullopt when the rest cannot be
    // read and the attachment is to be left out of its message (the source
    // says why to whom it concerns); a throw fails the whole message.
    virtual std::optional<std::size_t> read(std::span<std::byte> buffer) = 0;

    // Data already in memory.
    static std::shared_ptr<DataSource> ofBytes(Bytes data);
};

// An attachment: by value (PidTagAttachMethod 1, the data from `data`, or
// from PidTagAttachDataBinary when `data` is null) or an embedded message
// (method 5, `embedded` set).
struct AttachmentDraft {
    PropertyBag properties;
    std::unique_ptr<MessageDraft> embedded;
    std::shared_ptr<DataSource> data;
};

// Recipients or attachments handed to the writer one at a time while their
// message is written: each leaves memory once it is in the file, so that a
// mail of a hundred thousand of them never holds them all. Read once, after
// those the draft holds in its lists.
template <class Draft>
class DraftFeed {
public:
    virtual ~DraftFeed() = default;
    // The next one; nullopt after the last. A throw fails the whole message.
    virtual std::optional<Draft> next() = 0;
};
// The drafts a function gives, one a call, until it gives nullopt.
template <class Draft>
class DraftsOf final : public DraftFeed<Draft> {
public:
    explicit DraftsOf(std::function<std::optional<Draft>()> next) : m_next(std::move(next)) {}
    std::optional<Draft> next() override { return m_next(); }

private:
    std::function<std::optional<Draft>()> m_next;
};
using RecipientFeed = DraftFeed<RecipientDraft>;
using AttachmentFeed = DraftFeed<AttachmentDraft>;

struct MessageDraft {
    PropertyBag properties;  // PidTagMessageClass among them
    std::vector<RecipientDraft> recipients;
    std::vector<AttachmentDraft> attachments;
    // After `recipients` and `attachments`; null when there are no more.
    std::unique_ptr<RecipientFeed> moreRecipients;
    std::unique_ptr<AttachmentFeed> moreAttachments;
};

}  // namespace pst::messaging
