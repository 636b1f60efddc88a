#pragma once
// The checks pstcheck runs, by layer. Each layer of the store adds its checks
// in one function (addNodeDatabaseChecks here; the list and table and the
// messaging layers add theirs the same way) and allChecks() lists them all.

#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/node_database.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pstcheck {

// What a check sees: the open file and a place to report findings. A check
// reports every fault it finds and returns; a fault that stops it from
// looking further is reported too (pst::Error is caught by the runner).
class CheckContext {
public:
    CheckContext(const pst::ndb::File& file, const pst::ndb::NodeDatabase& db) : m_file(file), m_db(db) {}

    const pst::ndb::File& file() const { return m_file; }
    const pst::ndb::NodeDatabase& db() const { return m_db; }
    void report(std::string finding) { m_findings.push_back(std::move(finding)); }
    const std::vector<std::string>& findings() const { return m_findings; }

private:
    const pst::ndb::File& m_file;
    const pst::ndb::NodeDatabase& m_db;
    std::vector<std::string> m_findings;
};

struct Check {
    std::string name;
    std::function<void(CheckContext&)> run;
};

void addNodeDatabaseChecks(std::vector<Check>& checks);

// Every check of every layer, in the order they run.
std::vector<Check> allChecks();

// The findings for one file (empty: none), each prefixed by the check's name.
// A file that cannot be opened at all is one finding.
std::vector<std::string> checkFile(const pst::ndb::File& file);
std::vector<std::string> checkFile(const std::filesystem::path& path);

}  // namespace pstcheck
