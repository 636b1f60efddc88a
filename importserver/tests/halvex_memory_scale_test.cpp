// A mail of 100,000 attachments, or of 100,000 recipients, through the
// import server as the converter sends it.
#include "engine/ipc/ipc_pst_import.h"
#include "importserver/tests/halvex_process.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstdio>

#include <unistd.h>

namespace {

using namespace halvex_test;
namespace fs = std::filesystem;

// Tiny attachments made on demand, as the converter hands them over.
class ManyAttaches final : public engine::IPSTAttaches {
public:
    explicit ManyAttaches(int count) : m_count(count) {}
    std::shared_ptr<engine::IPSTAttach> GetItem(int index) override { return std::make_shared<Attach>(index); }
    int Count() override { return m_count; }

private:
    class Attach final : public engine::IPSTAttach {
    public:
        explicit Attach(int index) : m_name(QStringLiteral("file %1.txt").arg(index))
        {
            m_data.setData(m_name.toUtf8());
            m_data.open(QIODevice::ReadOnly);
        }
        QString FileName() override { return m_name; }
        QString ContentID() override { return {}; }
        QIODevice* Stream() override { return &m_data; }
        std::shared_ptr<Embedded> EmbeddedMessage() override { return nullptr; }

    private:
        QString m_name;
        QBuffer m_data;
    };
    int m_count;
};

class ManyRecipients final : public engine::IPSTRecipients {
public:
    explicit ManyRecipients(int count) : m_count(count) {}
    engine::TPSTRecipient GetItem(int index) override
    {
        return {QStringLiteral("Person %1").arg(index), QStringLiteral("p%1@example.com").arg(index),
                QStringLiteral("SMTP")};
    }
    int Count() override { return m_count; }

private:
    int m_count;
};

// The mail converts, with every attachment and recipient, and the readers
// take the PST. The peaks of both sides are printed: the client's request
// grows by a few bytes for each, and what the server takes is its writer's.
TEST(HalvexMemory, AMailOfManyAttachmentsOrRecipientsConvertsThroughTheServer)
{
    constexpr int kMany = 100000;
    const struct {
        const char* what;
        int attachments;
        int recipients;
    } cases[] = {{"attachments", kMany, 0}, {"recipients", 0, kMany}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeFolder runtime;
        HalvexProcess server;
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
            try {
                writer.AddMail(folder, {"Subject: many", "", "body"}, recipients, engine::TPSTFields{}, &attaches,
                               nullptr);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            std::printf("%d %s: halvex's peak grew by %ld KiB, this process's by %ld KiB\n", kMany, c.what,
                        peakMemoryKiB(server.pid()) - before, peakMemoryKiB(::getpid()) - ownBefore);
            writer.Close();
        }
        EXPECT_EQ(server.waitForExit(5000), 0);
        EXPECT_EQ(readerFailures(pst), "");
        // Each attachment and each recipient row takes its hundred bytes
        // and more: a mail that lost them is a small file.
        EXPECT_GT(fs::file_size(pst), std::uintmax_t(kMany) * 100);
    }
}

}  // namespace
