/*
 * Supplies controlled input for writer tests: attachments held in memory, a device that breaks
 * after a set number of bytes, repeatable data and FILETIME values. SuitePst runs a caller's fill
 * routine against a fresh writer, then closes it before the path is read.
 */
#include "engine/writer/tests/writer_fakes.h"

#include "testing/test_data.h"

#include <algorithm>
#include <cstring>

namespace writer_test {

std::shared_ptr<engine::IPSTRecipients> recipientList(QList<engine::TPSTRecipient> list)
{
    if (list.isEmpty())
        return nullptr;
    return std::make_shared<ListRecipients>(std::move(list));
}

BufferAttachment::BufferAttachment(QString name, QByteArray data, QString contentId,
                                   std::shared_ptr<const rdo::SourceAttachment> own)
    : m_name(std::move(name)), m_contentId(std::move(contentId)), m_data(std::move(data)), m_buffer(&m_data),
      m_own(std::move(own))
{
    // Opened here so that Stream() hands out a device ready to read.
    m_buffer.open(QIODevice::ReadOnly);
}

FailingDevice::FailingDevice(qint64 good, qint64 declaredSize, bool sequential)
    : m_good(good), m_declared(declaredSize), m_sequential(sequential)
{
    open(QIODevice::ReadOnly);
}

qint64 FailingDevice::bytesAvailable() const
{
    // For a sequential device the base class counts only buffered bytes, so the unread good ones
    // are added.
    return QIODevice::bytesAvailable() + (m_sequential ? std::max<qint64>(0, m_good - m_done) : 0);
}

qint64 FailingDevice::readData(char* data, qint64 maxSize)
{
    // With m_good 10, requests for 8 bytes return 8, then 2, then -1.
    const qint64 n = std::min(maxSize, m_good - m_done);
    if (n <= 0) {
        setErrorString(QStringLiteral("Input/output error"));
        return -1;
    }
    std::memset(data, 'x', size_t(n));
    m_done += n;
    return n;
}

QByteArray patternBytes(qsizetype size, std::uint32_t seed)
{
    QByteArray data(size, '\0');
    // Xorshift never leaves zero, so the low bit is forced on; seeds 4 and 5 therefore give equal
    // bytes.
    std::uint32_t x = seed | 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x >> 24);
    }
    return data;
}

std::uint64_t fileTimeOf(const QDateTime& time)
{
    return 116444736000000000ull + std::uint64_t(time.toMSecsSinceEpoch()) * 10000ull;
}

std::uint64_t fileTimeOfUnix(qint64 seconds)
{
    // Added while still signed, so seconds before 1970 subtract.
    return std::uint64_t(116444736000000000ll + seconds * 10000000ll);
}

void SuitePst::write(const std::string& name, const std::function<void(engine::TPSTImport&)>& fill)
{
    m_dir = std::make_unique<testing_support::TempDir>();
    m_file = m_dir->path() / name;
    engine::TPSTImport writer(QString::fromStdString(m_file.string()));
    fill(writer);
    writer.Close();
}

}  // namespace writer_test
