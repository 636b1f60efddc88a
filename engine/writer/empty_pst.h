#pragma once
// A new, empty PST at a path, as the store's own new-store code makes it.

#include <QString>

namespace engine {

// Writes the empty store whole under a temporary name beside path and
// renames it into place, so a failure leaves neither a half-made file nor a
// changed one; a file of that name is replaced. Throws EOleSysError.
void WriteEmptyPST(const QString& path);

}  // namespace engine
