#pragma once
// Replaces a file so that a crash, a kill or a full disk leaves either the old
// file or the new one, whole: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the old file.

#include <QByteArray>
#include <QString>

namespace foundation {

// Creates the file's folder with all missing parents first (a name without a
// folder part means the current folder). Throws Error on failure; the old
// file is then unchanged.
void writeFileAtomically(const QString& fileName, const QByteArray& bytes);

}  // namespace foundation
