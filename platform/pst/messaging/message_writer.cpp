#include "platform/pst/messaging/message_writer.h"

#include "platform/mapi_tags/property_tags.h"
#include "platform/mapi_tags/property_values.h"
#include "platform/pst/ltp/ltp_format.h"
#include "platform/pst/ltp/packed_rows.h"
#include "platform/pst/ltp/property_context_builder.h"
#include "platform/pst/ltp/table_context_builder.h"
#include "platform/pst/messaging/file_time.h"
#include "platform/pst/messaging/store_template.h"

#include <algorithm>
#include <random>

namespace pst::messaging {

namespace {

using ltp::PropertyTag;
using ltp::PropertyType;
using ltp::PropertyValue;
using ndb::NodeContent;

// Subnode ids for values too large for the heap, as they are needed.
ltp::SubnodeIdSource subnodeIds(ndb::WriteTransaction& tx)
{
    return [&tx] { return tx.newNodeId(ndb::NodeType::Ltp).value; };
}

// Properties by tag, named ones mapped to their ids in this store.
std::vector<std::pair<PropertyTag, PropertyValue>> resolve(const PropertyBag& bag, ltp::NameIdMap& names)
{
    std::vector<std::pair<PropertyTag, PropertyValue>> out = bag.values();
    for (const auto& [name, value] : bag.namedValues())
        out.emplace_back(PropertyTag{names.add(name), value.type()}, value);
    return out;
}

// Moves the values into the PC.
void setAll(ltp::PropertyContextBuilder& pc, std::vector<std::pair<PropertyTag, PropertyValue>>&& values)
{
    for (auto& [tag, value] : values)
        pc.set(tag, std::move(value));
}

bool idsUnique(const std::vector<std::pair<PropertyTag, PropertyValue>>& values)
{
    std::vector<ltp::PropertyId> ids;
    ids.reserve(values.size());
    for (const auto& [tag, value] : values)
        ids.push_back(tag.id);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

const PropertyValue* findIn(const std::vector<std::pair<PropertyTag, PropertyValue>>& values, ltp::PropertyId id)
{
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& e) { return e.first.id == id; });
    return it == values.end() ? nullptr : &it->second;
}

Bytes randomSearchKey()
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    Bytes key(16);
    for (std::size_t i = 0; i < key.size(); i += 8) {
        std::uint64_t v = rng();
        for (std::size_t k = 0; k < 8; ++k)
            key[i + k] = static_cast<std::byte>((v >> (8 * k)) & 0xFF);
    }
    return key;
}

// The template's columns and every further property the rows carry.
std::vector<PropertyTag> columnsFor(const std::vector<PropertyTag>& templateColumns,
                                    const std::vector<PropertyTag>& rowTags)
{
    std::vector<PropertyTag> columns = templateColumns;
    for (const PropertyTag tag : rowTags) {
        if (std::none_of(columns.begin(), columns.end(), [&](PropertyTag c) { return c.id == tag.id; }))
            columns.push_back(tag);
    }
    return columns;
}

// Each column takes the row's first cell of its id, when that is of its type.
void setRow(ltp::TableContextBuilder& table, std::uint32_t rowId, std::span<const ltp::PackedCell> cells,
            std::uint32_t rowVersion)
{
    table.addRow(rowId);
    for (const auto& column : table.columns()) {
        auto cell = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.tag.id == column.tag.id; });
        if (cell != cells.end() && cell->tag.type == column.tag.type)
            table.setCell(rowId, column.tag, cell->data);
    }
    table.setCell(rowId, mapi::PidTagLtpRowVer, PropertyValue::integer32(static_cast<std::int32_t>(rowVersion)));
}

void setRow(ltp::TableContextBuilder& table, std::uint32_t rowId,
            const std::vector<std::pair<PropertyTag, PropertyValue>>& values, std::uint32_t rowVersion)
{
    std::vector<ltp::PackedCell> cells;
    cells.reserve(values.size());
    for (const auto& [tag, value] : values)
        cells.push_back({tag, value.data()});
    setRow(table, rowId, cells, rowVersion);
}

// Rows of a table being filled are laid out in its heap this many at a
// time: a large table then holds each value once, and a small one is laid
// out at its build alone.
constexpr std::size_t kRowsPerLayout = 4096;

// Each draft of the list, then each the feed gives, one at a time.
template <class Draft, class Visit>
void forEachDraft(const std::vector<Draft>& list, DraftFeed<Draft>* feed, Visit visit)
{
    for (const Draft& draft : list)
        visit(draft);
    if (!feed)
        return;
    while (std::optional<Draft> draft = feed->next())
        visit(*draft);
}

// Adds the recipient's name to the display list of its type (To, Cc, Bcc).
void addToDisplayLists(std::u16string (&display)[4], const RecipientDraft& r)
{
    const PropertyValue* type = r.properties.find(mapi::PidTagRecipientType.id);
    const PropertyValue* name = r.properties.find(mapi::PidTagDisplayName.id);
    if (!type || !name || type->type() != PropertyType::Integer32 || name->type() != PropertyType::String)
        return;
    const std::int32_t t = type->asInteger32() & 0x0F;
    if (t < mapi::kRecipientTo || t > mapi::kRecipientBcc)
        return;
    if (!display[t].empty())
        display[t] += u"; ";
    display[t] += name->asString();
}

// An attachment's data as its PC holds it: in the heap when it fits there,
// else in a subnode whose blocks were written as they were read.
struct AttachmentData {
    Bytes inHeap;
    ndb::NodeContent subnode;  // streamed: every block in `reused`
    std::uint64_t size = 0;
    bool streamed() const { return !subnode.reused.empty(); }
};

// Reads until `block` is full or the data ends.
std::optional<std::size_t> fill(DataSource& source, Bytes& block)
{
    std::size_t at = 0;
    while (at < block.size()) {
        const std::optional<std::size_t> n = source.read(std::span(block).subspan(at));
        if (!n)
            return std::nullopt;
        if (*n == 0)
            break;
        at += std::min(*n, block.size() - at);
    }
    return at;
}

// One block in memory at a time: each full one goes to the file as soon as
// it is read. Blocks written for data that then cannot be read are given back.
std::optional<AttachmentData> readAttachmentData(ndb::WriteTransaction& tx, DataSource& source)
{
    AttachmentData out;
    Bytes block(ndb::kMaxBlockData);
    std::optional<std::size_t> n = fill(source, block);
    if (!n)
        return std::nullopt;
    if (*n <= ltp::kMaxHeapItem) {
        block.resize(*n);
        out.inHeap = std::move(block);
        out.size = *n;
        return out;
    }
    auto giveBack = [&] {
        for (ndb::BlockId bid : out.subnode.reused)
            tx.dropBlock(bid);
    };
    try {
        while (*n > 0) {
            block.resize(*n);
            out.subnode.reused.push_back(tx.writeDataBlock(block));
            out.subnode.blocks.emplace_back();
            out.size += *n;
            if (*n < ndb::kMaxBlockData)
                break;
            block.resize(ndb::kMaxBlockData);
            n = fill(source, block);
            if (!n) {
                giveBack();
                return std::nullopt;
            }
        }
    } catch (...) {
        try {
            giveBack();
        } catch (...) {  // the transaction failed already; it commits nothing more
        }
        throw;
    }
    return out;
}

}  // namespace

std::uint64_t logicalSize(const NodeContent& content)
{
    std::uint64_t size = content.dataSize();
    for (const auto& [nid, sub] : content.subnodes) {
        (void)nid;
        size += logicalSize(sub);
    }
    return size;
}

std::uint32_t attachmentSize(const std::vector<std::pair<PropertyTag, PropertyValue>>& values,
                             std::uint32_t embeddedSize, std::uint64_t streamedSize)
{
    std::uint64_t size = 4 + streamedSize;
    for (const auto& [tag, value] : values) {
        if (tag.id == mapi::PidTagAttachSize.id)
            continue;
        if (tag.type == PropertyType::Object)
            size += embeddedSize;
        else
            size += value.data().size();
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0x7FFFFFFF));
}

std::optional<MessageWriter::BuiltAttachment> MessageWriter::buildAttachment(const AttachmentDraft& draft)
{
    auto values = resolve(draft.properties, m_names);
    BuiltAttachment built;
    std::optional<AttachmentData> data;
    if (draft.data && !draft.embedded) {
        data = readAttachmentData(m_tx, *draft.data);
        if (!data)
            return std::nullopt;
        m_streamed.insert(m_streamed.end(), data->subnode.reused.begin(), data->subnode.reused.end());
        std::erase_if(values, [](const auto& e) { return e.first.id == mapi::PidTagAttachDataBinary.id; });
        if (!data->streamed())
            values.emplace_back(mapi::PidTagAttachDataBinary,
                                PropertyValue(PropertyType::Binary, std::move(data->inHeap)));
        else
            built.streamedSize = data->size;
    }
    NodeContent embedded;
    std::uint32_t embeddedNid = 0;
    std::uint32_t embeddedSize = 0;
    if (draft.embedded) {
        BuiltMessage inner = build(*draft.embedded);
        embeddedSize = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(logicalSize(inner.content) + inner.streamedSize + inner.aheadSize, 0xFFFFFFFF));
        built.streamedSize = inner.streamedSize;
        built.aheadSize = inner.aheadSize;
        embedded = std::move(inner.content);
        embeddedNid = m_tx.newNodeId(ndb::NodeType::NormalMessage).value;
        ByteWriter object;
        object.u32(embeddedNid);
        object.u32(embeddedSize);
        values.emplace_back(mapi::PidTagAttachDataObject, PropertyValue(PropertyType::Object, object.take()));
        if (!findIn(values, mapi::PidTagAttachMethod.id))
            values.emplace_back(mapi::PidTagAttachMethod, PropertyValue::integer32(mapi::kAttachEmbeddedMessage));
    } else if (!findIn(values, mapi::PidTagAttachMethod.id)) {
        values.emplace_back(mapi::PidTagAttachMethod, PropertyValue::integer32(mapi::kAttachByValue));
    }
    if (!findIn(values, mapi::PidTagRenderingPosition.id))
        values.emplace_back(mapi::PidTagRenderingPosition, PropertyValue::integer32(-1));
    built.size = attachmentSize(values, embeddedSize, data && data->streamed() ? data->size : 0);
    values.emplace_back(mapi::PidTagAttachSize, PropertyValue::integer32(static_cast<std::int32_t>(built.size)));

    ltp::PropertyContextBuilder pc(subnodeIds(m_tx));
    setAll(pc, std::move(values));
    std::uint32_t dataNid = 0;
    if (data && data->streamed()) {
        dataNid = m_tx.newNodeId(ndb::NodeType::Ltp).value;
        pc.setInSubnode(mapi::PidTagAttachDataBinary, dataNid);
    }
    built.content = pc.build();
    if (dataNid)
        built.content.subnodes.emplace(dataNid, std::move(data->subnode));
    if (draft.embedded)
        built.content.subnodes.emplace(embeddedNid, std::move(embedded));
    return built;
}

std::uint64_t MessageWriter::writeAhead(NodeContent& content)
{
    if (!content.reused.empty() || content.edit)
        return 0;
    const std::uint64_t bytes = content.dataSize();
    content.reused.reserve(content.blocks.size());
    for (Bytes& block : content.blocks) {
        content.reused.push_back(m_tx.writeDataBlock(block));
        m_streamed.push_back(content.reused.back());
        Bytes().swap(block);
    }
    return bytes;
}

void MessageWriter::abandon()
{
    try {
        for (ndb::BlockId bid : m_streamed)
            m_tx.dropBlock(bid);
    } catch (...) {  // the transaction failed already; it commits nothing more
    }
    m_streamed.clear();
}

BuiltMessage MessageWriter::build(const MessageDraft& draft)
{
    auto values = resolve(draft.properties, m_names);
    const std::uint64_t now = currentFileTime();
    if (!findIn(values, mapi::PidTagCreationTime.id))
        values.emplace_back(mapi::PidTagCreationTime, PropertyValue::time(now));
    if (!findIn(values, mapi::PidTagLastModificationTime.id))
        values.emplace_back(mapi::PidTagLastModificationTime, PropertyValue::time(now));
    if (!findIn(values, mapi::PidTagSearchKey.id))
        values.emplace_back(mapi::PidTagSearchKey, PropertyValue::binary(randomSearchKey()));

    // The recipients' rows, and their display lists by type for a draft that
    // has none.
    std::u16string display[4];
    ltp::PackedRows rows;
    forEachDraft(draft.recipients, draft.moreRecipients.get(), [&](const RecipientDraft& r) {
        addToDisplayLists(display, r);
        rows.add(resolve(r.properties, m_names));
    });
    const PropertyTag displayTags[4] = {{}, mapi::PidTagDisplayTo, mapi::PidTagDisplayCc, mapi::PidTagDisplayBcc};
    for (int t = mapi::kRecipientTo; t <= mapi::kRecipientBcc; ++t) {
        if (!display[t].empty() && !findIn(values, displayTags[t].id))
            values.emplace_back(displayTags[t], PropertyValue::string(display[t]));
    }

    // Subnodes: the recipient table always, the attachment table and the
    // attachments when there are any. Their logical sizes are counted as they
    // are made, for the message's size: an attachment's blocks go to the file
    // at once, so that a mail of a hundred thousand attachments holds a few
    // hundred bytes of each in memory, not its property context.
    std::map<std::uint32_t, NodeContent> subnodes;
    std::uint64_t subnodeBytes = 0;
    std::uint64_t aheadSize = 0;
    {
        ltp::TableContextBuilder table(columnsFor(recipientTableColumns(), rows.tags()), subnodeIds(m_tx));
        std::uint32_t rowId = 0;
        rows.drain([&](std::span<const ltp::PackedCell> cells) {
            setRow(table, ++rowId, cells, m_tx.nextUnique());
            if (rowId % kRowsPerLayout == 0)
                table.layOut();
        });
        NodeContent built = std::move(table).build();
        subnodeBytes += logicalSize(built);
        aheadSize += writeAhead(built);
        subnodes.emplace(NID_RECIPIENT_TABLE.value, std::move(built));
    }
    std::uint64_t streamedSize = 0;
    std::optional<ltp::TableContextBuilder> table;
    forEachDraft(draft.attachments, draft.moreAttachments.get(), [&](const AttachmentDraft& a) {
        std::optional<BuiltAttachment> attachment = buildAttachment(a);
        if (!attachment)
            return;
        if (!table)
            table.emplace(attachmentTableColumns(), subnodeIds(m_tx));
        streamedSize += attachment->streamedSize;
        const std::uint32_t size = attachment->size;
        const std::uint32_t nid = m_tx.newNodeId(ndb::NodeType::Attachment).value;
        auto row = resolve(a.properties, m_names);
        row.emplace_back(mapi::PidTagAttachSize, PropertyValue::integer32(static_cast<std::int32_t>(size)));
        if (!findIn(row, mapi::PidTagAttachMethod.id))
            row.emplace_back(
                mapi::PidTagAttachMethod,
                PropertyValue::integer32(a.embedded ? mapi::kAttachEmbeddedMessage : mapi::kAttachByValue));
        if (!findIn(row, mapi::PidTagRenderingPosition.id))
            row.emplace_back(mapi::PidTagRenderingPosition, PropertyValue::integer32(-1));
        setRow(*table, nid, row, m_tx.nextUnique());
        if (table->rowCount() % kRowsPerLayout == 0)
            table->layOut();
        subnodeBytes += logicalSize(attachment->content) + attachment->aheadSize;
        aheadSize += attachment->aheadSize + writeAhead(attachment->content);
        subnodes.emplace(nid, std::move(attachment->content));
    });
    // Every attachment left out: no table, as for a message without any.
    const bool hasAttachments = table.has_value();
    if (hasAttachments) {
        NodeContent built = std::move(*table).build();
        subnodeBytes += logicalSize(built);
        aheadSize += writeAhead(built);
        subnodes.emplace(NID_ATTACHMENT_TABLE.value, std::move(built));
    }

    std::int32_t flags = 0;
    if (const PropertyValue* f = findIn(values, mapi::PidTagMessageFlags.id))
        flags = f->asInteger32();
    if (hasAttachments)
        flags |= mapi::kMessageFlagHasAttachment;
    values.erase(std::remove_if(values.begin(), values.end(),
                                [](const auto& e) {
                                    return e.first.id == mapi::PidTagMessageFlags.id ||
                                           e.first.id == mapi::PidTagMessageSize.id;
                                }),
                 values.end());
    values.emplace_back(mapi::PidTagMessageFlags, PropertyValue::integer32(flags));

    // Built with a placeholder size to measure; the size is inline, so the
    // PC laid out then takes the size in its record. The contents-table row
    // is made of the values as stored, which the PC gives back when no id
    // came twice (else the row takes the first of them, as it always has).
    ltp::PropertyContextBuilder pc(subnodeIds(m_tx));
    const bool unique = idsUnique(values);
    if (unique)
        setAll(pc, std::move(values));
    else
        for (const auto& [tag, value] : values)
            pc.set(tag, value);
    pc.set(mapi::PidTagMessageSize, PropertyValue::integer32(0));
    NodeContent content = pc.build();
    const std::uint64_t measured = logicalSize(content) + streamedSize + subnodeBytes;
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(measured, 0x7FFFFFFF));
    const PropertyValue sizeValue = PropertyValue::integer32(static_cast<std::int32_t>(size));
    pc.setLaidOut(mapi::PidTagMessageSize, sizeValue, content);
    BuiltMessage built{std::move(content), streamedSize, aheadSize, {}};
    built.content.subnodes.merge(subnodes);
    if (unique) {
        built.properties = std::move(pc).takeValues();
    } else {
        built.properties = std::move(values);  // NOLINT(bugprone-use-after-move): moved above only when unique
        built.properties.emplace_back(mapi::PidTagMessageSize, sizeValue);
    }
    return built;
}

}  // namespace pst::messaging
