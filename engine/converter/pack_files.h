#pragma once
// After a run with packing: the outputs go into one zip archive, stored by
// their paths below the folder of the first output, and are then deleted.

#include "options/custom_properties.h"

#include <QStringList>

namespace engine {

// Nothing without outputs or without a destination. The archive is the
// options' PackFileName (taken from the first output's folder when
// relative), else the first output with the extension ".zip" (or
// "archive.zip" in it when it is a folder). The outputs are deleted and
// list emptied only once the archive is complete; an output outside that
// folder is stored under its file name. Throws sys::ArchiveError when the
// archive cannot be written; the outputs then stay.
void PackFiles(QStringList& list, const options::TCustomProperties& properties);

// The archive name PackFiles writes for these outputs.
QString PackArchiveName(const QStringList& list, const options::TCustomProperties& properties);

}  // namespace engine
