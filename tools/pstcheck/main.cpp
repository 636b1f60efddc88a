// pstcheck [--strict] [--node-database] FILE...: prints one line per finding
// ("FILE: check: finding") and exits 0 only when no file has any.
//   --strict         also the rules Outlook keeps in the files it writes today
//                    (for files this project writes; see CheckOptions)
//   --node-database  only the node database's checks

#include "tools/pstcheck/check_registry.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    pstcheck::CheckOptions options;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--strict")
            options.strict = true;
        else if (arg == "--node-database")
            options.nodeDatabaseOnly = true;
        else if (arg.starts_with("--")) {
            std::cerr << "pstcheck: unknown option " << arg << '\n';
            return 2;
        } else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::cerr << "usage: pstcheck [--strict] [--node-database] FILE...\n";
        return 2;
    }
    bool clean = true;
    for (const char* file : files) {
        for (const std::string& finding : pstcheck::checkFile(std::filesystem::path(file), options)) {
            std::cout << file << ": " << finding << '\n';
            clean = false;
        }
    }
    return clean ? 0 : 1;
}
