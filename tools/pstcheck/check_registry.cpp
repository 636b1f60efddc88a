#include "tools/pstcheck/check_registry.h"

namespace pstcheck {

std::vector<Check> allChecks()
{
    std::vector<Check> checks;
    addNodeDatabaseChecks(checks);
    return checks;
}

std::vector<std::string> checkFile(const pst::ndb::File& file)
{
    std::unique_ptr<pst::ndb::NodeDatabase> db;
    try {
        db = std::make_unique<pst::ndb::NodeDatabase>(file);
    } catch (const pst::Error& e) {
        return {std::string("open: ") + e.what()};
    }
    std::vector<std::string> out;
    for (const Check& check : allChecks()) {
        CheckContext ctx(file, *db);
        try {
            check.run(ctx);
        } catch (const pst::Error& e) {
            ctx.report(std::string("stopped: ") + e.what());
        }
        for (const std::string& f : ctx.findings())
            out.push_back(check.name + ": " + f);
    }
    return out;
}

std::vector<std::string> checkFile(const std::filesystem::path& path)
{
    try {
        pst::ndb::DiskFile file(path, pst::ndb::DiskFile::Mode::Read);
        return checkFile(file);
    } catch (const pst::Error& e) {
        return {std::string("open: ") + e.what()};
    }
}

}  // namespace pstcheck
