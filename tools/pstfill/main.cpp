// pstfill OUT.pst [--folders N] [--messages N] [--attachment-bytes N]
// [--named-properties N] [--seed S]:
// writes a synthetic store of that shape (a developer tool for scale tests,
// benchmarks and checks). Exits 0 on success, 1 when the store cannot be
// written, 2 for a wrong command line.

#include "platform/pst/store_error.h"
#include "tools/pstfill/fill_options.h"
#include "tools/pstfill/store_filler.h"

#include <iostream>
#include <system_error>

int main(int argc, char** argv)
{
    pstfill::FillOptions options;
    try {
        options = pstfill::parseFillOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const pstfill::UsageError& e) {
        std::cerr << "pstfill: " << e.what() << '\n' << pstfill::kUsage;
        return 2;
    }
    try {
        const pstfill::FillResult result = pstfill::fillStore(options);
        std::cout << options.output.string() << ": " << result.messages << " messages in " << options.folders
                  << " folders, " << result.fileBytes << " bytes\n";
    } catch (const pst::Error& e) {
        std::cerr << "pstfill: " << options.output.string() << ": " << e.what() << '\n';
        return 1;
    } catch (const std::system_error& e) {
        std::cerr << "pstfill: " << options.output.string() << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
