#pragma once
// The output name of each source of a run: beside the source or in the
// destination folder, with the output extension, keeping the sources'
// sub-folders when asked; and the free name used when an output may not
// replace an existing file.

#include "options/custom_properties.h"

#include <QString>

namespace engine {

// Named information of a source list entry: the path (a QString) under
// which the entry is to be placed when folder structure is kept.
inline const QString kVirtualPathInfo = QStringLiteral("virtual_path");

// The destination of list entry index. forced: name it as one of many even
// when the list holds a single source. Combined outputs go to the options'
// destination, or to a fresh "combine_{GUID}" file in the private temporary
// folder when the options do not control combining. A "*." in the result
// takes the source's name ("/out/*.pst" gives "/out/mail.pst").
QString BuildDestination(options::TCustomProperties& options, int index, bool forced);

// The part of path kept below the destination folder: with level L > 0 the
// first L - 1 folders of path and its file name ("/a/b/c/f.ost" gives
// "a/f.ost" for L = 2); with L = 0 the path below basePath; else the path.
QString ApplyFolderLevel(const QString& path, int level, const QString& basePath);

// fileName with " (NNN)" before its extension, NNN counting from 000 to the
// first name that is neither a file nor a folder: "report.pdf" gives
// "report (000).pdf", then "report (001).pdf".
QString GetAutoRenameName(const QString& fileName);

}  // namespace engine
