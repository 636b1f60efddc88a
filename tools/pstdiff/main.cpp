// pstdiff [--items N] SRC DST: compares a source store (OST or PST) with the PST
// converted from it. Items pair by folder, message class, subject and time;
// each pair is compared property by property (tagged and named properties,
// recipients, attachments, embedded messages at every depth) and the report
// gives per property family what was kept, lost, changed and added, and the
// items that did not arrive. Properties on the not-copied list are ignored and
// the deliberate differences are listed with their reasons.
// Exit status: 0 when nothing else differs, 1 when something does, 2 when a
// file cannot be read or the arguments are wrong.

#include "tools/pstdiff/diff_report.h"

#include <cstdio>
#include <exception>
#include <string_view>

int main(int argc, char** argv)
{
    int itemLimit = 50;
    std::vector<QString> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--items" && i + 1 < argc)
            itemLimit = std::atoi(argv[++i]);
        else if (arg.starts_with("--")) {
            std::fprintf(stderr, "pstdiff: unknown option %s\n", argv[i]);
            return 2;
        } else
            files.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: pstdiff [--items N] SRC DST\n");
        return 2;
    }
    try {
        const pstdiff::StoreContents source = pstdiff::readStore(files[0], true);
        const pstdiff::StoreContents destination = pstdiff::readStore(files[1], false);
        for (const QString& problem : source.problems + destination.problems)
            std::fprintf(stderr, "pstdiff: %s\n", problem.toUtf8().constData());
        const pstdiff::StoreDiff diff = pstdiff::diffStores(source, destination);
        std::fputs(pstdiff::reportText(diff, itemLimit).toUtf8().constData(), stdout);
        return diff.clean() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pstdiff: %s\n", e.what());
        return 2;
    }
}
