#pragma once
// The checker's findings as one text, a line each, for a failed expectation
// to show them all.

#include <string>
#include <vector>

namespace pstcheck_test {

inline std::string joined(const std::vector<std::string>& findings)
{
    std::string out;
    for (const auto& f : findings)
        out += f + "\n";
    return out;
}

}  // namespace pstcheck_test
