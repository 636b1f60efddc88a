#pragma once
// Giving an output the times of its source.

#include <QString>

namespace engine {

// dest gets the last-access and last-write times of source (Linux keeps no
// settable creation time). Nothing happens when either file is missing or
// the times cannot be set.
void CopyFileTimes(const QString& source, const QString& dest);

}  // namespace engine
