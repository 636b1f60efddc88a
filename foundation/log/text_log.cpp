#include "foundation/log/text_log.h"

#include "foundation/core/error.h"
#include "foundation/files/file_system.h"
#include "platform/system/file_calls.h"
#include "platform/system/file_name_bytes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

QString logInfoWord(TLogInfo info)
{
    switch (info) {
    case TLogInfo::liError:
        return QStringLiteral("error");
    case TLogInfo::liMessage:
        return QStringLiteral("message");
    case TLogInfo::liSuccess:
        return QStringLiteral("success");
    case TLogInfo::liWarning:
        return QStringLiteral("warning");
    case TLogInfo::liDebug:
        return QStringLiteral("debug");
    }
    return {};
}

QString logFieldText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case 0x85:
        case 0x2028:
        case 0x2029:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return out;
}

QString logDateTimeText(const QDateTime& when)
{
    const QLocale locale;  // the system locale unless the program chose another
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    // The long time format names the time zone, which the log leaves out.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    const QString format = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return date + QLatin1Char(' ') + locale.toString(when.time(), format);
}

static void reportToStandardError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

TxLogFile::TxLogFile() : m_reportError(&reportToStandardError) {}

TxLogFile::TxLogFile(const QString& fileName) : TxLogFile()
{
    SetFilename(fileName);
}

TxLogFile::~TxLogFile() = default;

int TxLogFile::Summary(TLogInfo info) const
{
    const QMutexLocker locker(&m_lock);
    return m_summary[static_cast<std::size_t>(info)];
}

void TxLogFile::SetFilename(const QString& fileName)
{
    const QMutexLocker locker(&m_lock);
    m_fileName = fileName;
    m_summary.fill(0);
    m_console.reset();
    m_replacePending = false;
    const bool toStdErr = fileName.compare(QLatin1String("stderr"), Qt::CaseInsensitive) == 0;
    if (toStdErr || fileName.compare(QLatin1String("stdout"), Qt::CaseInsensitive) == 0) {
        m_console = std::make_unique<QFile>();
        // The console handle stays open when the log ends.
        if (!m_console->open(toStdErr ? 2 : 1, QIODevice::WriteOnly | QIODevice::Unbuffered,
                             QFileDevice::DontCloseHandle))
            m_console.reset();
        return;
    }
    if (fileName.isEmpty())
        return;
    const QString folder = QFileInfo(fileName).path();
    if (folder != QLatin1String(".") && !ForceDirs(folder)) {
        m_reportError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
        return;
    }
    // The name may be anything the user typed: only a regular file or a new
    // name is a log. Nothing is deleted here; in lmOverwrite mode the old
    // content goes when the first line is written, so a run that logs
    // nothing leaves the file as it was.
    struct stat st {};
    const QByteArray encoded = sys::EncodeFileName(fileName);
    // A link counts as there even when it leads nowhere: creating its
    // target would be writing where the user did not say.
    const bool existed = ::lstat(encoded.constData(), &st) == 0;
    if (existed && (::stat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode))) {
        m_reportError(QStringLiteral("Cannot write the log to \"%1\": it is not a regular file").arg(fileName));
        m_fileName.clear();
        return;
    }
    // Prove the place can be written, leaving no new file behind.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        m_reportError(EFCreateError(fileName, QString::fromLocal8Bit(std::strerror(errno))).message());
        return;
    }
    ::close(fd);
    if (!existed)
        sys::removeName(fileName);
    m_replacePending = m_mode == TLogMode::lmOverwrite;
}

void TxLogFile::Add(TLogInfo info, const QString& fileName, const QString& msg)
{
    const QMutexLocker locker(&m_lock);
    if (info == TLogInfo::liSuccess) {
        if (fileName == m_lastSuccessFile)
            return;
        m_lastSuccessFile = fileName;
    }
    ++m_summary[static_cast<std::size_t>(info)];
    if (info == TLogInfo::liDebug)
        return;
    if (m_verbosity != TLogVerbosity::lvDetail && info != TLogInfo::liError && info != TLogInfo::liWarning)
        return;
    AddRaw(logInfoWord(info) + QLatin1Char('\t') + logDateTimeText(QDateTime::currentDateTime()) +
           QLatin1String("\t\"") + logFieldText(fileName) + QLatin1String("\"\t\"") + logFieldText(msg) +
           QLatin1Char('"'));
}

void TxLogFile::AddRaw(const QString& str)
{
    const QMutexLocker locker(&m_lock);
    writeLine(sys::PrintableText(str).toUtf8() + "\r\n");
}

void TxLogFile::IncSummary(TLogInfo info)
{
    const QMutexLocker locker(&m_lock);
    ++m_summary[static_cast<std::size_t>(info)];
}

void TxLogFile::writeLine(const QByteArray& line)
{
    if (m_console) {
        m_console->write(line);
        return;
    }
    if (m_fileName.isEmpty())
        return;
    QFile file;
    const QIODevice::OpenMode mode = m_replacePending ? QIODevice::WriteOnly | QIODevice::Truncate
                                                      : QIODevice::WriteOnly | QIODevice::Append;
    if (!sys::openFile(file, m_fileName, mode))
        return;  // the line is lost; the counters already hold it
    m_replacePending = false;
    file.write(line);
}

}  // namespace foundation
