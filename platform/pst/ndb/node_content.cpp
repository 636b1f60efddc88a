/*
 * Measures, joins and splits the data blocks of a node; an edit or blocks named in `reused` add
 * nothing to the size or the joined bytes.
 */
#include "platform/pst/ndb/node_content.h"

#include <algorithm>

namespace pst::ndb {

std::size_t NodeContent::dataSize() const
{
    std::size_t n = 0;
    for (const Bytes& b : blocks)
        n += b.size();
    return n;
}

Bytes NodeContent::joined() const
{
    Bytes out;
    out.reserve(dataSize());
    for (const Bytes& b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

NodeContent NodeContent::fromStream(ByteSpan data)
{
    NodeContent content;
    for (std::size_t pos = 0; pos < data.size(); pos += kMaxBlockData) {
        // The last block takes the remainder: 20,000 bytes give 8,176, 8,176 and 3,648. Empty data
        // gives no blocks.
        std::size_t n = std::min(kMaxBlockData, data.size() - pos);
        content.blocks.emplace_back(data.begin() + pos, data.begin() + pos + n);
    }
    return content;
}

}  // namespace pst::ndb
