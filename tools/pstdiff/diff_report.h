#pragma once
// The text pstdiff prints for one pair of stores.

#include "tools/pstdiff/store_diff.h"

#include <QString>

namespace pstdiff {

// The family table, then the differences outside the lists (one line per
// property and way it differs, with a count and the first item), then the
// deliberate ones with their reasons, the folders left out and the items that
// did not arrive or were not in the source. Item lists stop after itemLimit
// lines (a count of the rest follows).
QString reportText(const StoreDiff& diff, int itemLimit = 50);

}  // namespace pstdiff
