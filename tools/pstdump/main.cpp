// pstdump FILE [NID...]: prints the nodes of a PST with their property and
// table contexts, for looking into files while developing. Not part of the
// product.

#include "tools/pstdump/node_dump.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: pstdump FILE [NID...]\n");
        return 2;
    }
    std::vector<std::uint32_t> only;
    for (int i = 2; i < argc; ++i)
        only.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 0)));
    try {
        dumpStore(argv[1], only, std::cout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pstdump: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
