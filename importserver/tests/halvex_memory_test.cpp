// The import server's memory against requests that declare much and bring
// little: what a request takes grows with what arrived, within a bound per
// request.
#include "engine/ipc/list_records.h"
#include "importserver/tests/halvex_process.h"

#include <gtest/gtest.h>

namespace {

using namespace halvex_test;
namespace fs = std::filesystem;
using Fill = std::function<void(ipc::TStreamStorage&)>;

const QString kMailText = QStringLiteral("Subject: many\r\n\r\nbody\r\n");

Fill mail(const QString& folder, const Fill& more)
{
    return [=](ipc::TStreamStorage& d) {
        d.WriteUTF8String("folder", folder.toUtf8());
        d.WriteString("eml", kMailText);
        more(d);
    };
}

// Requests that claim far more than they bring, and one that brings more
// than one request may take: each is answered, the server's peak grows by
// little, and the one beyond the bound gets an error reply.
TEST(HalvexMemory, ARequestTakesMemoryByWhatArrivedWithinItsBound)
{
    RuntimeFolder runtime;
    HalvexProcess server;
    RawClient client;
    ASSERT_EQ(
        client
            .request("openfile",
                     [&](auto& d) { d.WriteString("pst", QString::fromStdString((runtime.dir / "m.pst").string())); })
            .result,
        "ok");
    const QString folder = client.request("addfolder", [](auto& d) { d.WriteString("name", "Inbox"); }).result;
    ASSERT_FALSE(folder.isEmpty());
    const long before = peakMemoryKiB(server.pid());
    const struct {
        const char* what;
        Fill fill;
        const char* error;  // empty: "ok"
    } cases[] = {
        {"a count of 10,000 attachments and none of them", [](auto& d) { d.WriteCardinal("attachments:count", 10000); },
         ""},
        {"an attached mail that claims a terabyte",
         [](auto& d) {
             engine::request::RecordWriter out(d, "attachments");
             out.u8(std::uint8_t(engine::request::AttachmentKind::Mail));
             out.u32(0);
             out.text("");
             out.text("");
             out.source({});
             out.text("");
             out.i64(std::int64_t(1) << 40);
             out.finish();
         },
         "cut short"},
        {"600,000 recipients, more than one request may take",
         [](auto& d) {
             engine::request::RecordWriter out(d, "to");
             for (int i = 0; i < 600000; ++i) {
                 out.text("");
                 out.text("");
                 out.text("");
                 out.source({});
             }
             out.finish();
         },
         "more memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = client.request("addmail", mail(folder, c.fill));
        ASSERT_FALSE(reply.closed);
        if (*c.error)
            EXPECT_TRUE(reply.error.contains(c.error)) << reply.error.toStdString();
        else
            EXPECT_EQ(reply.result, "ok") << reply.error.toStdString();
    }
    EXPECT_LT(peakMemoryKiB(server.pid()) - before, 64 * 1024) << "KiB";
    EXPECT_EQ(client.request("close").result, "ok");
    EXPECT_EQ(server.waitForExit(5000), 0);
    EXPECT_EQ(readerFailures(runtime.dir / "m.pst"), "");
}

}  // namespace
