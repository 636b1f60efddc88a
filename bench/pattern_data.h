#pragma once
// Attachment data for benchmarks: a byte pattern handed out in 64 KiB
// pieces, as the converter streams an attachment to the store.

#include "platform/mapi_tags/property_tags.h"
#include "platform/pst/messaging/message_draft.h"
#include "platform/pst/messaging/store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

namespace bench {

class PatternData final : public pst::messaging::DataSource {
public:
    explicit PatternData(std::uint64_t size) : m_left(size) {}
    std::optional<std::size_t> read(std::span<std::byte> buffer) override
    {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), 65536, m_left}));
        // The bytes repeat every 256: computing one period and copying it
        // keeps the source's own cost out of what the store is timed at.
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 256); ++i)
            buffer[i] = static_cast<std::byte>((m_left - i) * 131);
        for (std::size_t done = 256; done < n; done *= 2)
            std::memcpy(buffer.data() + done, buffer.data(), std::min(done, n - done));
        m_left -= n;
        return n;
    }

private:
    std::uint64_t m_left;
};

// A new store at `file` holding one mail with one attachment of `bytes`
// pattern bytes, streamed to the store and committed.
inline void writeOneAttachmentStore(const std::filesystem::path& file, std::uint64_t bytes)
{
    namespace ltp = pst::ltp;
    auto store = pst::messaging::Store::create(file, u"one attachment");
    const auto folder = store->addFolder(store->ipmSubtree(), u"Inbox", u"IPF.Note");
    store->commit();
    pst::messaging::MessageDraft mail;
    mail.properties.set(mapi::PidTagMessageClass, ltp::PropertyValue::string(u"IPM.Note"));
    pst::messaging::AttachmentDraft attachment;
    attachment.properties.set(mapi::PidTagAttachLongFilename, ltp::PropertyValue::string(u"large.bin"));
    attachment.data = std::make_shared<PatternData>(bytes);
    mail.attachments.push_back(std::move(attachment));
    store->addMessage(folder, mail);
    store->commit();
}

}  // namespace bench
