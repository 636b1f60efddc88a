#pragma once
// Look-ups in a store's block index that keep no memory behind.
//
// libpff finds a block's file offset and size by walking the store's block
// B-tree through a tree of its own, and every index entry the walk reaches
// stays in that tree until the file is closed: a conversion reaches every
// block of the store, so libpff's memory grows with the store (some 6 KB per
// converted mail). This unit defines libpff's block index look-up in place of
// the library's (through the dynamic linker): it walks the same pages along
// the same path, read through the library's own bounded page cache, and keeps
// only the pages' entries it hands out. What it cannot answer exactly as the
// library would (another libpff release, a recovered index, a page that is
// not what its parent says, an identifier not in the index) goes to the
// library's own function, so every answer is the one libpff's walk gives.

#include <cstddef>

namespace engine {

// While one is alive on a thread, every look-up answered there is also put
// to the library's own function and the two answers compared. For tests.
class BlockIndexCrossCheck {
public:
    BlockIndexCrossCheck();
    ~BlockIndexCrossCheck();
    BlockIndexCrossCheck(const BlockIndexCrossCheck&) = delete;
    BlockIndexCrossCheck& operator=(const BlockIndexCrossCheck&) = delete;

    // Look-ups answered by the walk, and those of them whose answer differed
    // from the library's.
    std::size_t answered() const { return m_answered; }
    std::size_t differed() const { return m_differed; }

    void count(bool same)
    {
        ++m_answered;
        if (!same)
            ++m_differed;
    }

private:
    std::size_t m_answered = 0;
    std::size_t m_differed = 0;
};

}  // namespace engine
