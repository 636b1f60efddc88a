#pragma once
// The run's progress on the terminal's last line: the folder converted and
// its item count, cut to the terminal's width so that the line never wraps
// (a wrapped line cannot be cleared, and each update would leave one more).

#include <QString>

namespace app {

// The width of the terminal on file descriptor fd in columns; the COLUMNS
// variable, else 80, when the terminal does not say (a pseudo-terminal
// nobody sized says 0).
int TerminalColumns(int fd);

// "folder: count" in fewer than columns columns (the last one is left
// free: some terminals wrap on writing it). A folder path too long loses
// its middle to "…", so that the start of the path and the folder's own
// name stay; the count is kept whole while it fits.
QString FitProgressLine(const QString& folder, const QString& count, int columns);

}  // namespace app
