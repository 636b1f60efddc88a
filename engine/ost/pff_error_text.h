#pragma once
// The text of a libpff error object (its first, most specific line), for
// messages that say why something could not be read.

#include "engine/ost/libpff_api.h"

#include <QString>

namespace engine {

QString libraryErrorText(libpff_error_t* error);

}  // namespace engine
