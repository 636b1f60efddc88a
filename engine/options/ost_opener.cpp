#include "engine/options/ost_opener.h"

namespace engine {

std::unique_ptr<TPSTFile> TPSTFileOpener::Open(const QString& fileName, const std::atomic<bool>&)
{
    // libpff cannot be interrupted while it opens; a late result is discarded
    // by the options.
    return std::make_unique<TPSTFile>(fileName);
}

}  // namespace engine
