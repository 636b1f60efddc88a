#pragma once
// The road a program run by a test writes its PST by: in its own process, or
// through the import server (halvex), which it then starts itself.

#include "testing/scoped_env.h"
#include "testing/test_data.h"

#include <filesystem>
#include <optional>

namespace app_test {

// For the object's life, with `server`: MAPI declared 32-bit, so that the
// program hands the writing to halvex, and a socket folder of the test's
// own, so that the server the run starts is its own and ends with it.
class ServerRoad {
public:
    explicit ServerRoad(bool server)
    {
        if (!server)
            return;
        std::filesystem::permissions(m_runtime.path(), std::filesystem::perms::owner_all);
        m_socketFolder.emplace("XDG_RUNTIME_DIR", m_runtime.path().c_str());
        m_bits.emplace("TARVEL_MAPI_BITS", "32");
    }

private:
    testing_support::TempDir m_runtime;
    std::optional<testing_support::ScopedEnv> m_socketFolder;
    std::optional<testing_support::ScopedEnv> m_bits;
};

}  // namespace app_test
