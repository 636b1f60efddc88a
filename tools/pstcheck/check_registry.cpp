/*
 * Opens a file's node database once and runs the chosen checks over it in a fixed order, gathering
 * their findings as lines of text. A pst::Error becomes a finding too, so an empty result means
 * that every chosen check ran through without one.
 */
#include "tools/pstcheck/check_registry.h"

namespace pstcheck {

std::vector<Check> allChecks(const CheckOptions& options)
{
    std::vector<Check> checks;
    addNodeDatabaseChecks(checks);
    if (options.nodeDatabaseOnly)
        return checks;
    addListTableChecks(checks);
    addFolderChecks(checks);
    addMessageChecks(checks);
    return checks;
}

std::vector<std::string> checkFile(const pst::ndb::File& file, const CheckOptions& options)
{
    std::unique_ptr<pst::ndb::NodeDatabase> db;
    try {
        db = std::make_unique<pst::ndb::NodeDatabase>(file);
    } catch (const pst::Error& e) {
        return {std::string("open: ") + e.what()};
    }
    std::vector<std::string> out;
    for (const Check& check : allChecks(options)) {
        // A fresh context for each check keeps its findings apart, so they can be prefixed with
        // its name.
        CheckContext ctx(file, *db, options);
        try {
            check.run(ctx);
        } catch (const pst::Error& e) {
            // What the check found before it stopped is kept, and the next check still runs.
            ctx.report(std::string("stopped: ") + e.what());
        }
        for (const std::string& f : ctx.findings())
            out.push_back(check.name + ": " + f);
    }
    return out;
}

std::vector<std::string> checkFile(const std::filesystem::path& path, const CheckOptions& options)
{
    try {
        pst::ndb::DiskFile file(path, pst::ndb::DiskFile::Mode::Read);
        return checkFile(file, options);
    } catch (const pst::Error& e) {
        return {std::string("open: ") + e.what()};
    }
}

}  // namespace pstcheck
