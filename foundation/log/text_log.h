#pragma once
// The text log of a conversion run: one line per entry (kind, local date and
// time, "file name", "message", separated by tabs, ended by CR LF), appended
// to a file or written to standard error or standard output. It counts the
// entries of each kind; the counts decide a command-line run's exit status.
//
// Any thread may add entries: every Add, AddRaw and IncSummary runs under the
// log's one re-entrant lock, so lines never interleave and counts never lose
// an increment. The file is opened for each line, so others can read it while
// the run goes on; a line that cannot be written is lost and still counted.

#include <QRecursiveMutex>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QDateTime;
class QFile;

namespace foundation {

enum class TLogInfo : std::uint8_t { liError, liMessage, liSuccess, liWarning, liDebug };
enum class TLogVerbosity : std::uint8_t { lvError, lvDetail };
enum class TLogMode : std::uint8_t { lmOverwrite, lmAppend };

// "error", "message", "success", "warning", "debug".
QString logInfoWord(TLogInfo info);

// A field of a log line with tabs and line breaks written as blanks, so that
// no file name or message can add fields or forge lines.
QString logFieldText(const QString& text);

// The date and time as the user's locale writes them: the short date, a
// blank and the long time without a time zone; at midnight the date alone.
QString logDateTimeText(const QDateTime& when);

class TxLogFile {
public:
    // Receives the reason why the log file could not be prepared when its
    // name was set. The default writes it to standard error; a window-based
    // run may show it in a message box instead.
    using ErrorReporter = std::function<void(const QString& message)>;

    TxLogFile();
    // As the default, then SetFilename (an existing file is replaced by the
    // first line written).
    explicit TxLogFile(const QString& fileName);
    ~TxLogFile();
    TxLogFile(const TxLogFile&) = delete;
    TxLogFile& operator=(const TxLogFile&) = delete;

    const QString& Filename() const { return m_fileName; }
    // Restarts the counters. "stderr" and "stdout" (any letter case) write to
    // the console; another name gets its folder created and must be a
    // regular file or a new name (anything else is reported and not written).
    // Nothing is deleted: in lmOverwrite mode the old content is replaced by
    // the first line written. Set Mode first: it only acts here.
    void SetFilename(const QString& fileName);
    TLogVerbosity Verbosity() const { return m_verbosity; }
    void SetVerbosity(TLogVerbosity verbosity) { m_verbosity = verbosity; }
    TLogMode Mode() const { return m_mode; }
    void SetMode(TLogMode mode) { m_mode = mode; }
    void SetErrorReporter(ErrorReporter reporter) { m_reportError = std::move(reporter); }

    int Errors() const { return Summary(TLogInfo::liError); }
    int Successes() const { return Summary(TLogInfo::liSuccess); }
    int Warnings() const { return Summary(TLogInfo::liWarning); }
    int Summary(TLogInfo info) const;

    // Counts the entry and writes it when the verbosity lets it: lvError
    // writes errors and warnings, lvDetail every kind but debug, which is
    // never written. A success for the same file as the last counted success
    // is dropped entirely.
    void Add(TLogInfo info, const QString& fileName, const QString& msg);
    // Writes the text as one line as it stands; nothing is counted.
    void AddRaw(const QString& str);
    void IncSummary(TLogInfo info);

private:
    void writeLine(const QByteArray& line);

    QString m_lastSuccessFile;
    std::unique_ptr<QFile> m_console;
    mutable QRecursiveMutex m_lock;  // made with the log: never created lazily by two threads
    QString m_fileName;
    TLogVerbosity m_verbosity = TLogVerbosity::lvError;
    std::array<int, 5> m_summary{};
    TLogMode m_mode = TLogMode::lmOverwrite;
    bool m_replacePending = false;  // the next line replaces the old content
    ErrorReporter m_reportError;
};

}  // namespace foundation
