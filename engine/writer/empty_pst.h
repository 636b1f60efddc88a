#pragma once
// A new, empty PST at a path, as the store's own new-store code makes it.

#include <QString>

namespace engine {

enum class TExistingFile { Refuse, Replace };

// Writes the empty store whole before it takes the name `path`, so a
// failure or a kill leaves neither a half-made file nor a changed one. A
// file of that name that appears meanwhile (or exists already) is refused,
// or replaced when the user asked for that. Throws EOleSysError naming path.
void WriteEmptyPST(const QString& path, TExistingFile existing);

}  // namespace engine
