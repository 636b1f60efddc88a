#pragma once
// The road through the import server, taken when this process cannot write
// the PST itself (the writer refuses with CO_E_WRONGOSFORAPP). The server
// client converts the whole OST tree; until a client is installed the road
// fails with a clear error.

#include <QString>

#include <functional>
#include <memory>

namespace engine {

class TPSTFolder;

class IServerImport {
public:
    virtual ~IServerImport() = default;
    // Progress of the walk, forwarded to the converter's events.
    std::function<void(const QString& folder, int messageCount, int percent, bool& cancel)> onProgress;
    std::function<void(const QString& folder, int messageCount, int currentMessage, bool& cancel)> onFolderProgress;
    // Converts every folder below root into destination; true when the walk
    // ran to its end, false when it stopped. Throws when the server fails.
    virtual bool ConvertFile(TPSTFolder& root, const QString& destination) = 0;
};

using TServerImportFactory = std::function<std::unique_ptr<IServerImport>()>;

// The factory the converter uses by default; it throws std::runtime_error
// until the import-server client replaces it at start-up.
TServerImportFactory& DefaultServerImportFactory();

}  // namespace engine
