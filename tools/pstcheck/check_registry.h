#pragma once
// The checks pstcheck runs, by layer. Each layer of the store adds its checks
// in one function, in a file of its own, and allChecks() lists them all.

#include "platform/pst/ndb/file.h"
#include "platform/pst/ndb/node_database.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pstcheck {

struct CheckOptions {
    // Only the node database's checks: for files of that layer alone, whose
    // nodes hold no properties or tables.
    bool nodeDatabaseOnly = false;
    // Also what Outlook keeps in the files it writes today but older Outlook
    // versions and items copied from other stores leave loose: heap fill
    // levels, message sizes exactly the logical size of the node, a contents
    // row's size equal to its message's, and a recipient table in every
    // message. For files this project writes.
    bool strict = false;
};

// What a check sees: the open file and a place to report findings. A check
// reports every fault it finds and returns; a fault that stops it from
// looking further is reported too (pst::Error is caught by the runner).
class CheckContext {
public:
    CheckContext(const pst::ndb::File& file, const pst::ndb::NodeDatabase& db, const CheckOptions& options)
        : m_file(file), m_db(db), m_options(options)
    {
    }

    const pst::ndb::File& file() const { return m_file; }
    const pst::ndb::NodeDatabase& db() const { return m_db; }
    bool strict() const { return m_options.strict; }
    void report(std::string finding) { m_findings.push_back(std::move(finding)); }
    const std::vector<std::string>& findings() const { return m_findings; }

private:
    const pst::ndb::File& m_file;
    const pst::ndb::NodeDatabase& m_db;
    CheckOptions m_options;
    std::vector<std::string> m_findings;
};

struct Check {
    std::string name;
    std::function<void(CheckContext&)> run;
};

void addNodeDatabaseChecks(std::vector<Check>& checks);  // ndb_checks.cpp
void addListTableChecks(std::vector<Check>& checks);     // ltp_checks.cpp
void addFolderChecks(std::vector<Check>& checks);        // folder_checks.cpp
void addMessageChecks(std::vector<Check>& checks);       // message_checks.cpp

// The checks the options ask for, in the order they run.
std::vector<Check> allChecks(const CheckOptions& options = {});

// The findings for one file (empty: none), each prefixed by the check's name.
// A file that cannot be opened at all is one finding.
std::vector<std::string> checkFile(const pst::ndb::File& file, const CheckOptions& options = {});
std::vector<std::string> checkFile(const std::filesystem::path& path, const CheckOptions& options = {});

}  // namespace pstcheck
