// The programs that open OSTs take libpff's item tree functions, its block
// checksum and its block decryption from the engine
// (engine/ost/libpff_overrides/item_tree_index.cpp, block_checksum.cpp,
// block_decryption.cpp): only a definition in the program's dynamic symbol
// table is seen by the library. A link that drops them (an unreferenced
// archive member, section garbage collection, hidden visibility) would bring
// the quadratic open and the slow checksum back without any test of the
// results noticing.
// The block decompression (block_decompression.cpp) likewise: without it
// zlib's inflate comes back.

#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

TEST(LibpffInterpositionLinkage, ProgramsExportTheEngineDefinitions)
{
    for (const char* program : {"tarvel", "ostlist", "pstdiff"}) {
        SCOPED_TRACE(program);
        std::string symbols;
        ASSERT_EQ(testing_support::runProgram(
                      {"nm", "-D", "--defined-only", testing_support::builtProgram(program).string()}, &symbols),
                  0)
            << symbols;
        std::set<std::string> defined;
        std::istringstream lines(symbols);
        for (std::string line; std::getline(lines, line);)
            defined.insert(line.substr(line.find_last_of(' ') + 1));
        for (const char* hook :
             {"libcdata_tree_node_insert_node", "libpff_item_tree_get_tree_node_by_identifier",
              "libpff_item_tree_get_sub_node_by_identifier", "libfmapi_checksum_calculate_weak_crc32",
              "libpff_decompress_data", "libpff_encryption_decrypt"})
            EXPECT_TRUE(defined.count(hook)) << hook << " is not exported";
    }
}
