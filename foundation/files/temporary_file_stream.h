#pragma once
// A read/write stream over a temporary file that exists only as long as the
// stream: for mail texts and attachment data too large to keep in memory.
//
// The file is created without a name that anyone could open (O_TMPFILE in
// the private temporary folder; where the file system lacks O_TMPFILE, it is
// created exclusively and unlinked at once). The system frees it when the
// stream is closed or destroyed, and also when the process is killed.
//
// Reading, writing, seeking and sizing are QFile's. fileName() is empty.
// Belongs to one thread at a time.

#include <QFile>
#include <QString>

namespace foundation {

class TTemporaryFileStream : public QFile {
public:
    // Opens a new empty stream at position 0 in the private temporary folder
    // (GetTempDir), or in `folder`. Makes up to three attempts; then throws
    // EFCreateError naming the last attempted file ("tmp_<tick>_<{GUID}>")
    // and the system's reason.
    TTemporaryFileStream();
    explicit TTemporaryFileStream(const QString& folder);
    ~TTemporaryFileStream() override;

    // Sets the size to 0 (and so the position).
    void Clear();

    // Test hook: when false, the fallback (named file, unlinked at once) is
    // used even where O_TMPFILE works. Process-wide; default true.
    static void setUseAnonymousFiles(bool use);

private:
    void create(const QString& folder);
};

}  // namespace foundation
