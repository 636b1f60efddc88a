// Each recipient a mail is written with stands for one row of its source
// item at most, and each row for one recipient: its own, or else the next
// of its type in order, a recipient left out keeping its turn. In process
// the writer pairs them; through halvex the client does, and each record
// carries its row. Both roads write the same rows.
#include "engine/ipc/request_writer.h"
#include "engine/writer/pst_import.h"
#include "engine/writer/tests/pst_readback.h"
#include "importserver/server_adapters.h"
#include "platform/mapi_tags/property_tags.h"
#include "testing/core_application.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

using namespace engine;

// A value only a source row carries (the writer sets it to 0), to tell
// which row a written recipient got.
constexpr std::uint16_t kMark = 0x5FFF;

// A list whose recipients may be left out (nullopt) when asked for.
class Recipients final : public IPSTRecipients {
public:
    explicit Recipients(std::vector<std::optional<TPSTRecipient>> r) : m_r(std::move(r)) {}
    std::optional<TPSTRecipient> GetItem(int i) override { return m_r.at(std::size_t(i)); }
    int Count() override { return int(m_r.size()); }

private:
    std::vector<std::optional<TPSTRecipient>> m_r;
};

QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A source row of that PidTagRecipientType, marked.
rdo::SourceProperties row(std::uint32_t type, std::uint32_t mark)
{
    return {{mapi::PidTagRecipientType.id, 0x0003, std::nullopt, le32(type)},
            {kMark, 0x0003, std::nullopt, le32(mark)}};
}

TPSTRecipient named(const char* name)
{
    return {QString::fromLatin1(name), QString::fromLatin1(name).toLower() + "@example.com", "SMTP"};
}

TPSTRecipient withOwnRow(const char* name, std::uint32_t type, std::uint32_t mark)
{
    TPSTRecipient r = named(name);
    r.Source = std::make_shared<const rdo::SourceProperties>(row(type, mark));
    return r;
}

std::shared_ptr<IPSTRecipients> list(std::vector<std::optional<TPSTRecipient>> r)
{
    return std::make_shared<Recipients>(std::move(r));
}

struct Case {
    const char* name;
    TPSTRecipients recipients;
    std::vector<rdo::SourceProperties> rows;
    QStringList written;  // "name mark", in the order written
};

std::vector<Case> cases()
{
    auto to = [](std::vector<std::optional<TPSTRecipient>> r) {
        TPSTRecipients all;
        all.FTo = list(std::move(r));
        return all;
    };
    TPSTRecipients interleaved;
    interleaved.FTo = list({named("A"), named("B")});
    interleaved.FCC = list({named("C")});
    interleaved.FBCC = list({named("D")});
    return {
        {"two of one type, name and address",
         to({named("Ann"), named("Ann")}),
         {row(1, 10), row(1, 11)},
         {"Ann 10", "Ann 11"}},
        {"a source row more than recipients", to({named("Ann")}), {row(1, 10), row(1, 11), row(2, 20)}, {"Ann 10"}},
        {"rows of the types interleaved",
         interleaved,
         {row(2, 20), row(1, 10), row(3, 30), row(1, 11)},
         {"A 10", "B 11", "C 20", "D 30"}},
        {"one with its own row beside the item's rows",
         to({withOwnRow("A", 1, 50), named("B")}),
         {row(1, 10)},
         {"A 50", "B 10"}},
        {"one left out between two",
         to({named("A"), std::nullopt, named("C")}),
         {row(1, 10), row(1, 11), row(1, 12)},
         {"A 10", "C 12"}},
    };
}

const QStringList kLines{"Subject: rows", "", "body"};

}  // namespace

TEST(RecipientRows, EachRowGoesToOneRecipientOnBothRoads)
{
    testing_support::ensureApplication();
    testing_support::TempDir dir;
    const auto file = dir / "rows.pst";
    const std::vector<Case> all = cases();
    {
        TPSTImport writer(QString::fromStdString(file.string()));
        for (const Case& c : all) {
            rdo::SourceItem source;
            source.recipients = c.rows;
            const QString name = QString::fromLatin1(c.name);
            writer.AddMail(writer.AddFolder(writer.GetRoot(), name + " in process", "IPF.Note"), kLines, c.recipients,
                           {}, nullptr, &source);

            ipc::TStreamStorage request;
            request::WriteMail(request, kLines, c.recipients, {}, nullptr, &source);
            halvex::CheckRequestMemory(request);
            const std::optional<rdo::SourceItem> sent = halvex::ReadSource(request);
            ASSERT_TRUE(sent);
            writer.AddMail(writer.AddFolder(writer.GetRoot(), name + " through halvex", "IPF.Note"), kLines,
                           halvex::ReadAllRecipients(halvex::Borrowed(request)), {}, nullptr, &*sent);
        }
        writer.Close();
    }
    EXPECT_EQ(testing_support::readerFailures(file), "");
    const writer_test::PstReadback back(file);
    for (const Case& c : all) {
        for (const char* road : {" in process", " through halvex"}) {
            const QString folder = QString::fromLatin1(c.name) + QString::fromLatin1(road);
            SCOPED_TRACE(folder.toStdString());
            const auto messages = back.messages({writer_test::kTop, folder});
            ASSERT_EQ(messages.size(), 1u);
            QStringList written;
            for (const writer_test::ReadProperties& r : messages[0].recipients())
                written << r.text(mapi::PidTagDisplayName.id).value_or("?") + " " +
                               QString::number(r.int32(kMark).value_or(0));
            EXPECT_EQ(written, c.written);
        }
    }
}
