#pragma once
// Small helpers of the generic run: translated texts, the free name for an
// output that may not replace a file, the destination of a source and the
// copying of file times.

#include "options/custom_properties.h"

#include <QString>

namespace engine {

// The text through the program's translation catalogue.
QString Translated(const char* text);

// fileName with " (NNN)" before its extension, NNN counting from 000 to the
// first name that is neither a file nor a folder.
QString GetAutoRenameName(const QString& fileName);

// The destination of list entry index: one source goes to the options'
// destination (a folder gets the source's name with the output extension,
// no destination puts it beside the source); several go into the
// destination folder, or beside each source, with the output extension.
QString BuildDestination(TCustomProperties& options, int index, bool forced);

// Gives dest the access and modification times of source; nothing when
// either cannot be reached.
void CopyFileTimes(const QString& source, const QString& dest);

}  // namespace engine
