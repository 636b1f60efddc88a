#pragma once
// Shared helpers of the node database tests: node content of a given shape,
// a file that fails at a chosen write, and pstcheck over a file.

#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/node_content.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ndb_test {

// `size` bytes in full blocks (the last one short), filled from `seed`.
pst::ndb::NodeContent contentOfSize(std::size_t size, std::uint32_t seed);

// Fails every write from the `failAt`-th on (counting from 0) with pst::Error
// (Io), as a process killed there would leave the file. Writes before it land.
// With `failures` set, only that many writes fail and later ones land again
// (a disk that was full for a moment).
class FailingFile final : public pst::ndb::File {
public:
    FailingFile(pst::ndb::MemoryFile& inner, std::size_t failAt, std::size_t failures = SIZE_MAX)
        : m_inner(inner), m_failAt(failAt), m_failures(failures)
    {
    }
    void read(std::uint64_t offset, std::span<std::byte> out) const override { m_inner.read(offset, out); }
    void write(std::uint64_t offset, pst::ByteSpan data) override;
    std::uint64_t size() const override { return m_inner.size(); }
    void flush() override;
    std::size_t writes() const { return m_writes; }

private:
    pst::ndb::MemoryFile& m_inner;
    std::size_t m_failAt;
    std::size_t m_failures;
    std::size_t m_writes = 0;
};

// Runs the pstcheck program (its node database checks: the stores these tests
// write hold raw nodes) on the bytes; returns its output, empty when clean.
// Fails the current test when pstcheck is missing or reports anything.
std::string pstcheckFindings(const pst::Bytes& file);

}  // namespace ndb_test
