#pragma once
// A store of a given shape written by pstfill and read back by pstcheck,
// libpff and libpst; the shapes are instantiated by pstfill_test.cpp and, for
// the large ones, pstfill_scale_test.cpp.

#include <gtest/gtest.h>

#include <string>

struct FillCase {
    int messages;
    int folders;
    int attachmentBytes;
    int namedProperties = 0;
};

class PstfillStore : public testing::TestWithParam<FillCase> {};

std::string fillCaseName(const testing::TestParamInfo<FillCase>& info);
