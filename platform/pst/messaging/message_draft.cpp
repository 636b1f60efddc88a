/*
 * Keeps a draft's properties in two vectors, searched linearly by id or by name, so insertion
 * order survives and a replaced entry stays in its place. Attachment data already in memory is
 * served through the same piecewise read interface as other sources, with a cursor that moves
 * forward only.
 */
#include "platform/pst/messaging/message_draft.h"

#include <algorithm>
#include <cstring>

namespace pst::messaging {

namespace {

// A bag holds dozens of names of a few property sets: their numbers settle
// nearly every comparison of a search before the GUIDs and strings do.
template <typename Named>
auto findName(Named& named, const PropertyName& name)
{
    return std::find_if(named.begin(), named.end(), [&](const auto& e) {
        return e.first.number == name.number && e.first.isString == name.isString && e.first == name;
    });
}

}  // namespace

void PropertyBag::set(ltp::PropertyTag tag, ltp::PropertyValue value)
{
    auto it = std::find_if(m_values.begin(), m_values.end(), [&](const auto& e) { return e.first.id == tag.id; });
    if (it != m_values.end())
        *it = {tag, std::move(value)};
    else
        m_values.emplace_back(tag, std::move(value));
}

void PropertyBag::setNamed(const PropertyName& name, ltp::PropertyValue value)
{
    auto it = findName(m_named, name);
    if (it != m_named.end())
        it->second = std::move(value);
    else
        m_named.emplace_back(name, std::move(value));
}

bool PropertyBag::remove(ltp::PropertyId id)
{
    auto it = std::find_if(m_values.begin(), m_values.end(), [&](const auto& e) { return e.first.id == id; });
    if (it == m_values.end())
        return false;
    // Later entries move down one place, which keeps their order but invalidates pointers that
    // find() gave for them.
    m_values.erase(it);
    return true;
}

bool PropertyBag::removeNamed(const PropertyName& name)
{
    auto it = findName(m_named, name);
    if (it == m_named.end())
        return false;
    m_named.erase(it);
    return true;
}

const ltp::PropertyValue* PropertyBag::find(ltp::PropertyId id) const
{
    auto it = std::find_if(m_values.begin(), m_values.end(), [&](const auto& e) { return e.first.id == id; });
    // Points into the vector, so a later set() that adds an entry, or a remove(), can leave it
    // dangling.
    return it == m_values.end() ? nullptr : &it->second;
}

const ltp::PropertyValue* PropertyBag::findNamed(const PropertyName& name) const
{
    auto it = findName(m_named, name);
    return it == m_named.end() ? nullptr : &it->second;
}

namespace {

class BytesSource final : public DataSource {
public:
    explicit BytesSource(Bytes data) : m_data(std::move(data)) {}
    std::optional<std::size_t> read(std::span<std::byte> buffer) override
    {
        // m_at never passes m_data.size(), so the subtraction cannot wrap. Ten bytes read through
        // a buffer of 4 come as 4, 4, 2, then 0.
        const std::size_t n = std::min(buffer.size(), m_data.size() - m_at);
        // With nothing to copy either pointer may be null, which memcpy does not allow.
        if (n > 0)
            std::memcpy(buffer.data(), m_data.data() + m_at, n);
        m_at += n;
        return n;
    }

private:
    Bytes m_data;
    std::size_t m_at = 0;
};

}  // namespace

std::shared_ptr<DataSource> DataSource::ofBytes(Bytes data)
{
    return std::make_shared<BytesSource>(std::move(data));
}

}  // namespace pst::messaging
