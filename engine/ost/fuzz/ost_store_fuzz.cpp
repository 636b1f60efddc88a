// An OST or PST of any bytes read through the OST model the way the converter
// reads it (engine/ost/tests/model_walk.h: folders, messages, fields, bodies,
// recipients, attachments), with libpff answered by the engine's own look-ups
// of the block index, the name-to-id map and the item tree, its windowed file
// and its streamed values (engine/ost/libpff_overrides). Nothing may crash,
// and what the walk finds wrong with the model (an attachment delivered
// short) is a finding as well.

#include "engine/ost/libpff_overrides/libpff_overrides.h"
#include "engine/ost/tests/model_walk.h"

#include "testing/fuzz/fuzz_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The walk's expectations stop the run where they fail.
    GTEST_FLAG_SET(break_on_failure, true);
    if (!engine::checkedLibpffRelease())
        std::fprintf(stderr, "ost_store: not the libpff release the engine answers for: libpff's own code is fuzzed\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz_support::InputFile file(data, size);
    (void)ost_test::walkModel(file.path());
    return 0;
}
