#pragma once
// What the writer's tests hand to TPSTImport: recipient and attachment lists
// over plain values, a stream that fails part way, and the outside readers
// every written file must pass.

#include "engine/writer/pst_import.h"

#include "testing/test_data.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace writer_test {

class ListRecipients final : public engine::IPSTRecipients {
public:
    explicit ListRecipients(QList<engine::TPSTRecipient> list) : m_list(std::move(list)) {}
    std::optional<engine::TPSTRecipient> GetItem(int index) override { return m_list.at(index); }
    int Count() override { return int(m_list.size()); }

private:
    QList<engine::TPSTRecipient> m_list;
};

// An empty list gives no list at all, as a caller without recipients does.
std::shared_ptr<engine::IPSTRecipients> recipientList(QList<engine::TPSTRecipient> list);

// With `own`, the attachment carries its source properties itself, as one
// read from the import server's request does.
class BufferAttachment final : public engine::IPSTAttach {
public:
    BufferAttachment(QString name, QByteArray data, QString contentId = {},
                     std::shared_ptr<const rdo::SourceAttachment> own = nullptr);
    QString FileName() override { return m_name; }
    QString ContentID() override { return m_contentId; }
    QIODevice* Stream() override { return &m_buffer; }
    std::shared_ptr<const rdo::SourceAttachment> OwnSource() override { return m_own; }

private:
    QString m_name;
    QString m_contentId;
    QByteArray m_data;
    QBuffer m_buffer;
    std::shared_ptr<const rdo::SourceAttachment> m_own;
};

// Gives `good` bytes of data, then fails as a broken disk or pipe does.
// Sequential: like a pipe, it knows no size, so only the failed read tells.
class FailingDevice final : public QIODevice {
public:
    FailingDevice(qint64 good, qint64 declaredSize, bool sequential);
    bool isSequential() const override { return m_sequential; }
    qint64 size() const override { return m_sequential ? 0 : m_declared; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_good;
    qint64 m_declared;
    bool m_sequential;
    qint64 m_done = 0;
};

class DeviceAttachment final : public engine::IPSTAttach {
public:
    DeviceAttachment(QString name, QIODevice* device) : m_name(std::move(name)), m_device(device) {}
    QString FileName() override { return m_name; }
    QString ContentID() override { return {}; }
    QIODevice* Stream() override { return m_device; }

private:
    QString m_name;
    QIODevice* m_device;
};

class AttachmentList final : public engine::IPSTAttaches {
public:
    std::shared_ptr<engine::IPSTAttach> GetItem(int index) override { return list.at(index); }
    int Count() override { return int(list.size()); }
    QList<std::shared_ptr<engine::IPSTAttach>> list;
};

// Bytes that differ from offset to offset, so a shifted or repeated block shows.
QByteArray patternBytes(qsizetype size, std::uint32_t seed);

// FILETIME (100 ns since 1601, UTC) of an instant and of a Unix time.
std::uint64_t fileTimeOf(const QDateTime& time);
std::uint64_t fileTimeOfUnix(qint64 seconds);

// A PST that a test suite writes once (in SetUpTestSuite) and reads in each
// of its tests; removed by remove() (in TearDownTestSuite).
class SuitePst {
public:
    void write(const std::string& name, const std::function<void(engine::TPSTImport&)>& fill);
    void remove() { m_dir.reset(); }
    const std::filesystem::path& path() const { return m_file; }

private:
    std::unique_ptr<testing_support::TempDir> m_dir;
    std::filesystem::path m_file;
};

using testing_support::readerFailures;

}  // namespace writer_test
