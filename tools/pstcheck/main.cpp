// pstcheck FILE...: prints one line per finding ("FILE: check: finding") and
// exits 0 only when no file has any.

#include "tools/pstcheck/check_registry.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: pstcheck FILE...\n";
        return 2;
    }
    bool clean = true;
    for (int i = 1; i < argc; ++i) {
        for (const std::string& finding : pstcheck::checkFile(std::filesystem::path(argv[i]))) {
            std::cout << argv[i] << ": " << finding << '\n';
            clean = false;
        }
    }
    return clean ? 0 : 1;
}
