// What the server leaves out of a peer's request it says in its log, as the
// converter's log does on the in-process road: a value of an item's source
// whose type is not the one the store gives its property is dropped with a
// warning naming it, and the item is written without it.
#include "engine/ipc/list_records.h"
#include "engine/ipc/request_names.h"
#include "engine/ipc/request_writer.h"
#include "importserver/server_data.h"
#include "importserver/tests/halvex_process.h"
#include "platform/mapi_tags/property_tags.h"
#include "testing/core_application.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

namespace rq = engine::request;

rdo::SourceProperty text(std::uint16_t id, const char16_t* value)
{
    const QString s = QString::fromUtf16(value);
    return {id, 0x001F, std::nullopt, QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2)};
}

}  // namespace

TEST(HalvexWarnings, ASourceValueOfAnotherTypeIsDroppedWithAWarning)
{
    testing_support::ensureApplication();
    testing_support::TempDir dir;
    const auto pst = dir / "out.pst";
    halvex::TPSTServerData server({});
    QStringList log;
    QObject::connect(&server, &halvex::TPSTServerData::Log,
                     [&](const QString& command, const QString&, const QString& result, bool failed) {
                         log.append(command + (failed ? QStringLiteral(" failed: ") : QStringLiteral(": ")) + result);
                     });
    auto request = [&](const QString& command, const std::function<void(ipc::TStreamStorage&)>& fill) {
        ipc::TMessageData in, out;
        in.Data.WriteUTF8String(rq::kCommand, command.toUtf8());
        fill(in.Data);
        server.ExecuteRequest(in, out, 1);
        EXPECT_FALSE(out.Data.Exists(rq::kError))
            << command.toStdString() << ": " << out.Data.ReadString(rq::kError).toStdString();
    };

    request(rq::kOpenFile, [&](auto& d) { d.WriteString(rq::kPst, QString::fromStdString(pst.string())); });
    rdo::SourceItem source;
    source.properties = {text(mapi::PidTagImportance.id, u"high"), text(mapi::PidTagSubject.id, u"Hello")};
    // The recipient's row travels in its record.
    rdo::SourceItem row;
    row.properties = {text(mapi::PidTagRecipientType.id, u"to")};
    request(rq::kAddMail, [&](auto& d) {
        d.WriteString(rq::kEml,
                      QStringLiteral("From: a@example.com\r\nTo: b@example.com\r\nSubject: Hello\r\n\r\nBody\r\n"));
        rq::RecordWriter to(d, rq::kTo);
        to.text("B");
        to.text("b@example.com");
        to.text("SMTP");
        to.source(rdo::serialize(row));
        to.finish();
        rq::WriteSource(d, &source);
    });
    // A contact's attachment carries its row in its record too, and the
    // writer reads it once to tell whether it is the contact's picture and
    // once to write it: it is still said once.
    rdo::SourceItem photo;
    photo.properties = {text(mapi::PidTagAttachMethod.id, u"by value"),
                        {mapi::PidTagAttachmentContactPhoto.id, 0x000B, std::nullopt, QByteArray(1, '\x01')}};
    request(rq::kAddContact, [&](auto& d) {
        d.WriteString(rq::kContact, QStringLiteral("DisplayName=Ann\r\nAvatar=anBlZw==\r\n"));
        rq::RecordWriter attachments(d, rq::kAttachments);
        attachments.u8(std::uint8_t(rq::AttachmentKind::File));
        attachments.u32(0);
        attachments.text("ContactPicture.jpg");
        attachments.text(QString());
        attachments.source(rdo::serialize(photo));
        QByteArray jpeg("jpeg");
        QBuffer data(&jpeg);
        data.open(QIODevice::ReadOnly);
        attachments.pieces(data);
        attachments.finish();
        rq::WriteSource(d, &source);
    });
    request(rq::kClose, [](auto&) {});

    const QStringList warnings = log.filter(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 4) << log.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(rq::kAddMail) && warnings[0].contains(QStringLiteral("0x0017")) &&
                warnings[0].contains(QStringLiteral("left out")))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("0x0c15")) && warnings[1].contains(QStringLiteral("recipient")))
        << warnings[1].toStdString();
    EXPECT_TRUE(warnings[2].startsWith(rq::kAddContact) && warnings[2].contains(QStringLiteral("0x0017")))
        << warnings[2].toStdString();
    EXPECT_TRUE(warnings[3].contains(QStringLiteral("0x3705")) && warnings[3].contains(QStringLiteral("attachment 1")))
        << warnings[3].toStdString();
    EXPECT_EQ(halvex_test::readerFailures(pst), "");
}
