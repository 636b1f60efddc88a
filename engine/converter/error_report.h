#pragma once
// What a run does with an exception that is not a conversion's own: an
// input/output failure is logged and shown and stops the run quietly; any
// other failure is written up for a bug report (the files involved, the
// source and destination lines, the options dump) and goes on.

#include <QString>
#include <QStringList>

#include <exception>

namespace engine {

class TCustomTask;

// Errors of opening, reading or writing files.
bool IsInOutError(const std::exception& error);

// True when the exception is handled (input/output); false when it must
// leave the run.
bool ReportConversionError(TCustomTask& Task, const QString& Source, const std::exception& error);

// The files to attach to an error report, one a line, sorted.
QString& ErrorFiles();
// "Source = ..." and "Destination = ..." of every failure reported.
QStringList& ErrorReportLines();

}  // namespace engine
