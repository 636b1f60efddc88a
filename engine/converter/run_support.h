#pragma once
// Small helpers of the generic run: translated texts, and the destination,
// free-name and file-time helpers it shares with the other run support.

#include "engine/converter/destination_name.h"
#include "engine/converter/file_times.h"

#include <QString>

namespace engine {

// The text through the program's translation catalogue.
QString Translated(const char* text);

}  // namespace engine
