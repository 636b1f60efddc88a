/*
 * Sends a failed conversion to one of two ends: an input/output failure is logged, shown and done
 * with, while any other is written into two function-local statics for a later report.
 * ReportConversionError makes the choice through IsInOutError. The statics live as long as the
 * program, so report lines pile up from one failure to the next.
 */
#include "engine/converter/error_report.h"

#include "engine/converter/custom_task.h"
#include "foundation/core/error.h"
#include "options/properties_dump.h"

#include <filesystem>
#include <ios>
#include <system_error>

namespace engine {

using options::DumpPropertiesXML;
using options::TCustomProperties;
using options::TLogInfo;

namespace {

QString messageOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

QString sortedUniqueLines(const QString& text)
{
    // The order is by text, not by arrival: "b\r\na\r\nb" comes back as "a\r\nb".
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.sort();
    lines.removeDuplicates();
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

bool IsInOutError(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null on another type instead of throwing, so each
    // test falls through to the next. std::system_error also takes in std::ios_base::failure.
    return dynamic_cast<const EInOutError*>(&error) || dynamic_cast<const std::system_error*>(&error) ||
           dynamic_cast<const std::filesystem::filesystem_error*>(&error) ||
           dynamic_cast<const foundation::EFCreateError*>(&error);
}

bool ReportConversionError(TCustomTask& Task, const QString& Source, const std::exception& error)
{
    TCustomProperties& options = *Task.Properties();
    const QString destination = Task.Destination();
    if (IsInOutError(error)) {
        options.AddLog(TLogInfo::liError,
                       QStringLiteral("\r\n\tSource=") + Source + QStringLiteral("\r\n") +
                           QStringLiteral("\r\n\tDestination=") + destination,
                       messageOf(error));
        Task.ShowMessage(messageOf(error), TMsgDlgType::mtError);
        return true;
    }

    QString file;
    // GetFile may itself throw. Its failure gets a log entry of its own, and the error being
    // reported still reaches the log further down.
    try {
        file = Task.GetFile();
    } catch (const std::exception& e) {
        options.AddLog(TLogInfo::liError, Source, messageOf(e));
    }
    // With no file known, the list of an earlier failure stays as it was; a log name then added a
    // second time is dropped by the sorting.
    if (!file.isEmpty())
        ErrorFiles() = file + QStringLiteral("\r\n") + Task.GetExceptionSource(Source);
    ErrorReportLines().append(QStringLiteral("Source = ") + Source);
    ErrorReportLines().append(QStringLiteral("Destination = ") + destination);
    try {
        // A failed dump must not hide the first error, so it leaves a debug entry and the report
        // goes on.
        DumpPropertiesXML(&options);
    } catch (const std::exception& e) {
        options.AddLog(TLogInfo::liDebug, QStringLiteral("Properties.xml"), messageOf(e));
    }
    options.AddLog(TLogInfo::liError,
                   QStringLiteral("\r\n\tSource=") + Source + QStringLiteral("\r\n\tDestination=") + destination,
                   messageOf(error));
    if (const foundation::TxLogFile* log = options.Log())
        ErrorFiles() += QStringLiteral("\r\n") + log->Filename();
    ErrorFiles() = sortedUniqueLines(ErrorFiles());
    return false;
}

QString& ErrorFiles()
{
    static QString files;
    return files;
}

QStringList& ErrorReportLines()
{
    static QStringList lines;
    return lines;
}

}  // namespace engine
