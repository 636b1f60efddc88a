#pragma once
// Opens an OST file for the options on a background thread. The program's
// opener builds the libpff object model; tests hand in openers that block,
// fail or throw on cue.

#include "engine/ost/pst_file.h"

#include <QString>

#include <atomic>
#include <memory>

namespace engine {

class IOSTOpener {
public:
    virtual ~IOSTOpener() = default;
    // Runs on a worker thread and touches nothing but its arguments. cancel is
    // set once the open is no longer wanted; an opener may stop early then.
    // Null or an exception: the open delivers no file object.
    virtual std::unique_ptr<TPSTFile> Open(const QString& fileName, const std::atomic<bool>& cancel) = 0;
};

// Opens through libpff; a file that cannot be opened gets an error root.
class TPSTFileOpener final : public IOSTOpener {
public:
    std::unique_ptr<TPSTFile> Open(const QString& fileName, const std::atomic<bool>& cancel) override;
};

}  // namespace engine
