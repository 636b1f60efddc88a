#pragma once
// Readable names for the cases of a parameterised test, so that a failing
// case says which row of its table it is and keeps its name from build to
// build (the default is the row's number, and the failure message shows the
// parameter as a dump of its bytes).
//
//   INSTANTIATE_TEST_SUITE_P(Sizes, TreeRoundTrip, ::testing::ValuesIn(kCases),
//                            testing_support::namedBy([](const TreeCase& c) { return c.what; }));

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

// `text` as a test name: letters and digits kept, every other run of
// characters one '_'; "case" when nothing is left.
inline std::string caseName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? std::string("case") : name;
}

// A name generator: `describe(param)` in words, then the row's number, which
// keeps two rows whose words differ only in punctuation apart.
template <class Describe>
auto namedBy(Describe describe)
{
    return [describe](const auto& info) {
        return caseName(std::string(describe(info.param))) + "_" + std::to_string(info.index);
    };
}

}  // namespace testing_support
