/*
 * Builds repeatable node content, injects write failures in front of an in-memory file, and hands
 * file images to pstcheck through a temporary directory.
 */
#include "platform/pst/tests/ndb_test_support.h"

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ndb_test {

pst::ndb::NodeContent contentOfSize(std::size_t size, std::uint32_t seed)
{
    pst::Bytes data(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::byte& b : data) {
        x = x * 1103515245u + 12345u;
        // Bits 23 to 30 are kept because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<std::byte>(x >> 23);
    }
    return pst::ndb::NodeContent::fromStream(data);
}

void FailingFile::write(std::uint64_t offset, pst::ByteSpan data)
{
    const std::size_t index = m_writes++;
    // Subtracting avoids overflow when m_failures is SIZE_MAX; with m_failAt 3 and m_failures 2,
    // writes 3 and 4 throw and 5 lands.
    if (index >= m_failAt && index - m_failAt < m_failures)
        throw pst::Error::io("injected write failure");
    m_inner.write(offset, data);
}

void FailingFile::flush()
{
    m_inner.flush();
}

std::string pstcheckFindings(const pst::Bytes& file)
{
    testing_support::TempDir dir;
    auto path = dir / "check.pst";
    {
        // The inner scope closes the stream, so all bytes are written out before pstcheck reads
        // them.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    auto program = testing_support::builtProgram("pstcheck");
    if (program.empty() || !std::filesystem::exists(program)) {
        ADD_FAILURE() << "pstcheck is not built";
        return "pstcheck missing";
    }
    std::string output;
    int status = testing_support::runProgram({program.string(), "--node-database", path.string()}, &output);
    if (status != 0 && output.empty())
        output = "pstcheck exited with " + std::to_string(status);
    return output;
}

}  // namespace ndb_test
