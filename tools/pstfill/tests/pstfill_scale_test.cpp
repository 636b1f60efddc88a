// A store of 10,000 messages in one folder, read back by every checker.

#include "tools/pstfill/tests/fill_store_check.h"

INSTANTIATE_TEST_SUITE_P(Scale, PstfillStore, testing::Values(FillCase{10000, 1, 0}), fillCaseName);
