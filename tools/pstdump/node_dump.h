#pragma once
// Text dump of a PST's nodes: id, type, parent, sizes, and the properties or
// table columns and rows of each heap node.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

// Dumps every node, or only those in `only` when it is not empty.
void dumpStore(const std::filesystem::path& file, const std::vector<std::uint32_t>& only, std::ostream& out);
