// A mail of 100,000 attachments, or of 100,000 recipients, through the
// import server as the converter sends it.
#include "engine/ipc/ipc_pst_import.h"
#include "importserver/tests/halvex_process.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {

using namespace halvex_test;
namespace fs = std::filesystem;

// The bytes of the comment each element's own source gives it: an
// attachment's is larger than what the server may keep of it, a recipient's
// stays in its row.
constexpr int kAttachmentComment = 2000;
constexpr int kRecipientComment = 200;

// An element's own source properties, as the reader hands them with it: a
// comment of its own, which the converted element must hold.
rdo::SourceProperties ownSource(int index, int commentBytes, std::optional<std::int32_t> recipientType = std::nullopt)
{
    QString comment = QStringLiteral("source of element %1 ").arg(index);
    comment = comment.leftJustified(commentBytes / 2, QLatin1Char('.'));
    rdo::SourceProperties properties{
        {0x3004, 0x001F, std::nullopt, QByteArray(reinterpret_cast<const char*>(comment.utf16()), commentBytes)}};
    if (recipientType)
        properties.push_back(
            {0x0C15, 0x0003, std::nullopt, QByteArray(reinterpret_cast<const char*>(&*recipientType), 4)});
    return properties;
}

// Tiny attachments made on demand, as the converter hands them over, each
// with its own source.
class ManyAttaches final : public engine::IPSTAttaches {
public:
    explicit ManyAttaches(int count) : m_count(count) {}
    std::shared_ptr<engine::IPSTAttach> GetItem(int index) override { return std::make_shared<Attach>(index); }
    int Count() override { return m_count; }

private:
    class Attach final : public engine::IPSTAttach {
    public:
        explicit Attach(int index) : m_name(QStringLiteral("file %1.txt").arg(index)), m_index(index)
        {
            m_data.setData(m_name.toUtf8());
            m_data.open(QIODevice::ReadOnly);
        }
        QString FileName() override { return m_name; }
        QString ContentID() override { return {}; }
        QIODevice* Stream() override { return &m_data; }
        std::shared_ptr<Embedded> EmbeddedMessage() override { return nullptr; }
        std::shared_ptr<const rdo::SourceAttachment> OwnSource() override
        {
            auto own = std::make_shared<rdo::SourceAttachment>();
            own->properties = ownSource(m_index, kAttachmentComment);
            return own;
        }

    private:
        QString m_name;
        int m_index;
        QBuffer m_data;
    };
    int m_count;
};

class ManyRecipients final : public engine::IPSTRecipients {
public:
    explicit ManyRecipients(int count) : m_count(count) {}
    std::optional<engine::TPSTRecipient> GetItem(int index) override
    {
        return engine::TPSTRecipient{
            QStringLiteral("Person %1").arg(index), QStringLiteral("p%1@example.com").arg(index),
            QStringLiteral("SMTP"),
            std::make_shared<const rdo::SourceProperties>(ownSource(index, kRecipientComment, 1))};
    }
    int Count() override { return m_count; }

private:
    int m_count;
};

// The mail converts, with every attachment and recipient and the source
// properties each carries, and the readers take the PST. The server holds
// an element's source only while it writes it: its peak grows by what the
// writer keeps of each element, its row, not by the elements whole (an
// attachment's source alone is larger than what it may keep of it). The
// peaks of both sides are printed.
TEST(HalvexMemory, AMailOfManyAttachmentsOrRecipientsConvertsThroughTheServer)
{
    constexpr int kMany = 100000;
    const struct {
        const char* what;
        int attachments;
        int recipients;
        long perElementBytes;  // of the server's peak, under the sanitizer's allocator
        int commentBytes;
    } cases[] = {{"attachments", kMany, 0, 1536, kAttachmentComment},
                 {"recipients", 0, kMany, 2048, kRecipientComment}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeFolder runtime;
        // The sanitizer's quarantine would hold what the server freed
        // element by element and hide what it keeps.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        HalvexProcess server(60000, {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                                          ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64"}});
        const fs::path pst = runtime.dir / "many.pst";
        const long before = peakMemoryKiB(server.pid());
        const long ownBefore = peakMemoryKiB(::getpid());
        {
            engine::TipcOptions options;
            options.serverProgram = QString::fromStdString(testing_support::builtProgram("halvex").string());
            engine::TipcPSTImport writer(QString::fromStdString(pst.string()), options);
            const rdo::Folder folder = writer.AddFolder(writer.GetRoot(), "Inbox", "IPF.Note");
            engine::TPSTRecipients recipients;
            recipients.FTo = std::make_shared<ManyRecipients>(c.recipients);
            ManyAttaches attaches(c.attachments);
            // The item's own properties; its elements carry theirs.
            rdo::SourceItem source;
            source.properties = ownSource(-1, kRecipientComment);
            try {
                writer.AddMail(folder, {"Subject: many", "", "body"}, recipients, engine::TPSTFields{}, &attaches,
                               &source);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            const long grew = peakMemoryKiB(server.pid()) - before;
            std::printf("%d %s: halvex's peak grew by %ld KiB, this process's by %ld KiB\n", kMany, c.what, grew,
                        peakMemoryKiB(::getpid()) - ownBefore);
            EXPECT_LT(grew, kMany * c.perElementBytes / 1024) << "KiB";
            writer.Close();
        }
        EXPECT_EQ(server.waitForExit(5000), 0);
        EXPECT_EQ(readerFailures(pst), "");
        // Each attachment and each recipient row takes its hundred bytes and
        // its source's comment: a mail that lost them is a smaller file.
        EXPECT_GT(fs::file_size(pst), std::uintmax_t(kMany) * std::uintmax_t(100 + c.commentBytes));
    }
}

}  // namespace
