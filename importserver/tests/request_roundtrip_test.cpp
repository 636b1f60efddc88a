// What the client writes into a request is what the server's adapters hand
// the writer: recipients, fields, attachments by position (also the ones
// the writer leaves out) and attached mails at depth.
#include "engine/ipc/list_records.h"
#include "engine/ipc/request_names.h"
#include "engine/ipc/request_writer.h"
#include "importserver/server_adapters.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <functional>

namespace {

using namespace engine;

// Recipients that are all present, unlike a list whose items may be nullopt. GetItem uses at(), so
// an index outside 0 to Count() - 1 throws std::out_of_range.
class List final : public IPSTRecipients {
public:
    explicit List(std::vector<TPSTRecipient> r) : m_r(std::move(r)) {}
    std::optional<TPSTRecipient> GetItem(int i) override { return m_r.at(std::size_t(i)); }
    int Count() override { return int(m_r.size()); }

private:
    std::vector<TPSTRecipient> m_r;
};

// An attachment with three distinct states: nullopt data gives no stream at all, an empty
// QByteArray gives an open stream of zero bytes, and a non-null embedded makes it an attached
// mail. The tests rely on the first two staying apart.
class Attach final : public IPSTAttach {
public:
    Attach(QString name, std::optional<QByteArray> data, std::shared_ptr<Embedded> embedded = nullptr)
        : m_name(std::move(name)), m_data(std::move(data)), m_embedded(std::move(embedded))
    {
    }
    QString FileName() override { return m_name; }
    QString ContentID() override { return m_name + "@cid"; }
    QIODevice* Stream() override
    {
        // A null stream is how this attachment says it has no data; callers have to test for it
        // before reading.
        if (!m_data)
            return nullptr;
        // QBuffer ignores setData while it is open, so the bytes go in before open. The returned
        // device is a member, so the caller must not delete it and may use it only while the
        // attachment lives.
        m_buffer.setData(*m_data);
        m_buffer.open(QIODevice::ReadOnly);
        return &m_buffer;
    }
    std::shared_ptr<Embedded> EmbeddedMessage() override { return m_embedded; }

private:
    QString m_name;
    std::optional<QByteArray> m_data;
    std::shared_ptr<Embedded> m_embedded;
    QBuffer m_buffer;
};

class Attaches final : public IPSTAttaches {
public:
    // Entries may be null: a null pointer keeps its place in the list, so the positions of the
    // attachments after it do not shift.
    explicit Attaches(std::vector<std::shared_ptr<IPSTAttach>> a) : m_a(std::move(a)) {}
    std::shared_ptr<IPSTAttach> GetItem(int i) override { return m_a.at(std::size_t(i)); }
    int Count() override { return int(m_a.size()); }

private:
    std::vector<std::shared_ptr<IPSTAttach>> m_a;
};

// "name <address> [type]" per recipient, lists joined with "; ".
QString describe(IPSTRecipients* list)
{
    QStringList out;
    // A null list is treated like an empty one and gives an empty string, so callers can pass the
    // pointer of a list that was never set.
    for (int i = 0; list && i < list->Count(); ++i) {
        const std::optional<TPSTRecipient> r = list->GetItem(i);
        out << (r ? r->Name + " <" + r->Address + "> [" + r->AddressType + "]" : QStringLiteral("(left out)"));
    }
    return out.join("; ");
}

// One line per attachment, in position order, nested ones indented.
void describe(IPSTAttaches* attaches, const QString& indent, QStringList& out)
{
    for (int i = 0; attaches && i < attaches->Count(); ++i) {
        // The shared_ptr is held for the whole turn of the loop because the stream read below may
        // belong to the attachment and end with it.
        std::shared_ptr<IPSTAttach> a = attaches->GetItem(i);
        if (!a) {
            out << indent + "(none)";
            continue;
        }
        // The embedded mail is looked at before the stream, so an attached mail is described by
        // its content and its stream is never asked for.
        if (auto e = a->EmbeddedMessage()) {
            // The lines are joined with a bar, so an empty line shows as two bars in a row. Only
            // the To list of the attached mail is described.
            out << indent + "mail " + e->displayName + ": " + e->lines.join("|") + " to " +
                       describe(e->recipients.FTo.get());
            // The recursion adds two spaces for each level of nesting; the order of the output is
            // thus the mail's own line, then its attachments.
            describe(e->attaches.get(), indent + "  ", out);
            continue;
        }
        QIODevice* s = a->Stream();
        // A null stream prints "(no data)" and an empty one prints a bare "=", which keeps a
        // missing body and a zero-length body distinguishable in the expected lines.
        out << indent + a->FileName() + " " + a->ContentID() + " " +
                   (s ? "=" + QString::fromLatin1(s->readAll()) : "(no data)");
    }
}

// Runs both halves in one process: request::WriteMail fills a storage in memory and the halvex
// adapters read the same storage, with no socket or server between them.
TEST(RequestRoundTrip, TheServerReadsWhatTheClientWrote)
{
    auto inner = std::make_shared<IPSTAttach::Embedded>();
    // The lone CR is there to show that the text is not split at it: the line must come back in
    // one piece, while the real line ends separate the three lines.
    inner->lines = {"Subject: inner", "", "text\rwith a lone CR"};
    inner->recipients.FTo = std::make_shared<List>(std::vector<TPSTRecipient>{{"Z", "z@x", "SMTP"}});
    inner->attaches = std::make_shared<Attaches>(
        std::vector<std::shared_ptr<IPSTAttach>>{std::make_shared<Attach>("deep.txt", QByteArray("deep"))});
    inner->displayName = "Inner";
    // One attachment for each case by position: data, a null entry, no data, empty data, and a
    // mail that has an attachment of its own. The null sits in the middle so that a lost position
    // would shift the rest.
    Attaches attaches({std::make_shared<Attach>("a.txt", QByteArray("A")), nullptr,
                       std::make_shared<Attach>("broken.bin", std::nullopt),
                       std::make_shared<Attach>("empty.txt", QByteArray()),
                       std::make_shared<Attach>("", std::nullopt, inner)});
    TPSTRecipients recipients;
    recipients.FSender = {"Sender", "s@x", "EX"};
    // The second recipient has neither name nor type; both must come back as empty strings and the
    // recipient must still count.
    recipients.FTo = std::make_shared<List>(std::vector<TPSTRecipient>{{"A", "a@x", "SMTP"}, {"", "b@x", ""}});
    // An empty list rather than a null one. It leaves no entry in the request, yet the reader
    // below still hands back a list whose Count() is 0.
    recipients.FCC = std::make_shared<List>(std::vector<TPSTRecipient>{});
    TPSTFields fields;
    // Added under an upper-case name and read back below as "rtf", so the lookup must not depend
    // on case.
    fields.Add("RTF", "{\\rtf1}");
    // A false value must travel as a value: the checks below ask first that the field exists and
    // then that it is false, since a missing field would also convert to false.
    fields.Add("read", false);
    // A leap day in its last millisecond: a loss of the milliseconds or a shift of the time zone
    // would make the comparison below fail.
    const QDateTime received = QDateTime::fromString("2020-02-29T23:59:59.999Z", Qt::ISODateWithMs);
    fields.Add("received", received);

    ipc::TStreamStorage data;
    request::WriteMail(data, {"Subject: outer", "", "body"}, recipients, fields, &attaches);
    // An empty list writes nothing.
    EXPECT_FALSE(data.Exists("cc"));

    EXPECT_EQ(halvex::SplitMailText(data.ReadString("eml")), QStringList({"Subject: outer", "", "body"}));
    const TPSTRecipients read = halvex::ReadAllRecipients(halvex::Borrowed(data));
    // The three parts are compared as one string: "Sender", "s@x" and "EX" give "Senders@xEX".
    EXPECT_EQ(read.FSender.Name + read.FSender.Address + read.FSender.AddressType, "Senders@xEX");
    // The empty name leaves only the blank before the angle bracket, hence two spaces after the
    // semicolon.
    EXPECT_EQ(describe(read.FTo.get()), "A <a@x> [SMTP];  <b@x> []");
    EXPECT_EQ(read.FCC->Count(), 0);
    const TPSTFields got = halvex::ReadFields(data, request::kMailFields);
    EXPECT_EQ(got.Get("rtf").toString(), "{\\rtf1}");
    EXPECT_TRUE(got.Exists("read"));
    EXPECT_FALSE(got.Get("read").toBool());
    EXPECT_EQ(got.Get("received").toDateTime(), received);

    halvex::CheckRequestMemory(data);
    halvex::TPSTServerAttaches server(halvex::Borrowed(data));
    QStringList lines;
    describe(&server, "", lines);
    // "(none)" in second place shows that the null entry kept its position. The line of the deep
    // attachment is indented because it was reached through the attached mail.
    EXPECT_EQ(lines, QStringList({"a.txt a.txt@cid =A", "(none)", "broken.bin broken.bin@cid (no data)",
                                  "empty.txt empty.txt@cid =",
                                  "mail Inner: Subject: inner||text\rwith a lone CR to Z <z@x> [SMTP]",
                                  "  deep.txt deep.txt@cid =deep"}));
}

rdo::SourceProperty text(std::uint16_t id, const char* value)
{
    const QString s = QString::fromLatin1(value);
    // Two bytes for each UTF-16 unit and no terminator, which is what textOf divides by again.
    // QByteArray copies the bytes, so the value outlives the local string.
    return {id, 0x001F, std::nullopt, QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2)};
}

// A recipient row of that PidTagRecipientType, named by its display name.
rdo::SourceProperties row(std::int32_t type, const char* name)
{
    // The number is stored as its four bytes in memory, followed by the display name that the
    // tests use to tell which row a recipient got.
    return {{0x0C15, 0x0003, std::nullopt, QByteArray(reinterpret_cast<const char*>(&type), 4)}, text(0x3001, name)};
}

// An attachment that can bring its own source. With a null own source, the writer has to pair it
// with an entry of the item's source.
class Sourced final : public IPSTAttach {
public:
    Sourced(std::shared_ptr<const rdo::SourceAttachment> own, std::shared_ptr<Embedded> embedded = nullptr)
        : m_own(std::move(own)), m_embedded(std::move(embedded))
    {
        // Filled and opened once here, so that Stream can hand out the same open device.
        m_data.setData("x");
        m_data.open(QIODevice::ReadOnly);
    }
    QString FileName() override { return "f"; }
    QString ContentID() override { return {}; }
    QIODevice* Stream() override { return &m_data; }
    std::shared_ptr<Embedded> EmbeddedMessage() override { return m_embedded; }
    std::shared_ptr<const rdo::SourceAttachment> OwnSource() override { return m_own; }

private:
    std::shared_ptr<const rdo::SourceAttachment> m_own;
    std::shared_ptr<Embedded> m_embedded;
    QBuffer m_data;
};

// The text of property `id` in a source, "-" when there is none.
QString textOf(const rdo::SourceProperties* properties, std::uint16_t id)
{
    // A null property list and a list without the property end in the same "-", so a recipient or
    // attachment that got no source shows up in the joined names.
    const rdo::SourceProperty* p = properties ? rdo::findProperty(*properties, id) : nullptr;
    return p ? QString::fromUtf16(reinterpret_cast<const char16_t*>(p->value.constData()), p->value.size() / 2)
             : QStringLiteral("-");
}

// The display name each element's source names; an attached mail's subject
// and elements in brackets after it.
void sourceNames(IPSTRecipients* list, QStringList& out)
{
    // Each item is dereferenced unchecked, so the list must not contain recipients that were left
    // out. The temporary item lives to the end of the statement, which keeps the raw Source
    // pointer valid for textOf.
    for (int i = 0; list && i < list->Count(); ++i)
        out << textOf(list->GetItem(i)->Source.get(), 0x3001);
}

// Walks the attachments in order and descends into attached mails, so the output lists an
// element's own source before those of the elements inside it.
void sourceNames(IPSTAttaches* list, QStringList& out)
{
    for (int i = 0; list && i < list->Count(); ++i) {
        std::shared_ptr<IPSTAttach> a = list->GetItem(i);
        // Kept in a local because textOf gets a raw pointer into it.
        std::shared_ptr<const rdo::SourceAttachment> own = a->OwnSource();
        out << textOf(own ? &own->properties : nullptr, 0x3001);
        if (auto e = a->EmbeddedMessage()) {
            // A failed ASSERT returns from this function alone, not from the test. It guards the
            // dereferences of own->embedded below; the caller goes on with a shorter list of
            // names, which then fails its comparison.
            ASSERT_TRUE(own && own->embedded);
            // The attached mail's item holds its own properties; its
            // elements carry theirs.
            EXPECT_TRUE(own->embedded->recipients.empty() && own->embedded->attachments.empty());
            // The bracket and the subject are one list entry and the closing bracket is another,
            // which is why the joined text reads "[inner, " at the start and ", ]" at the end.
            out << "[" + textOf(&own->embedded->properties, 0x0037);
            sourceNames(e->recipients.FTo.get(), out);
            sourceNames(e->attaches.get(), out);
            out << "]";
        }
    }
}

// Each recipient and attachment carries its source in its record: its own,
// or else the one the writer pairs it with from the item's source (by type
// and order for recipients, by position for attachments), so that the item's
// source value holds the item's own properties alone, at every depth.
TEST(RequestRoundTrip, EachElementCarriesItsOwnSourceInItsRecord)
{
    auto attachment = [](const char* name, std::shared_ptr<rdo::SourceItem> embedded = nullptr) {
        auto a = std::make_shared<rdo::SourceAttachment>();
        a->properties = {text(0x3001, name)};
        a->embedded = std::move(embedded);
        return a;
    };
    // The attached mail's elements carry none: they pair from its item.
    auto innerItem = std::make_shared<rdo::SourceItem>();
    // Property 0x0037 is the one sourceNames prints as the subject of an attached mail.
    innerItem->properties = {text(0x0037, "inner")};
    innerItem->recipients = {row(1, "inner to")};
    innerItem->attachments = {*attachment("inner file")};
    auto embedded = std::make_shared<IPSTAttach::Embedded>();
    embedded->lines = {"Subject: inner"};
    embedded->recipients.FTo = std::make_shared<List>(std::vector<TPSTRecipient>{{"I", "i@x", "SMTP"}});
    // A null own source, so the name "inner file" can only come from the item's attachment at the
    // same position.
    embedded->attaches = std::make_shared<Attaches>(
        std::vector<std::shared_ptr<IPSTAttach>>{std::make_shared<Sourced>(nullptr)});

    rdo::SourceItem source;
    source.properties = {text(0x0037, "outer")};
    // The row of type 2 stands first although the To list is written first, so pairing by plain
    // order would give B the row "paired cc".
    source.recipients = {row(2, "paired cc"), row(1, "paired to")};
    // Three entries for three attachments, of which only the second lacks its own source. "paired
    // 1" and "paired 3" must therefore not appear in the result.
    source.attachments = {*attachment("paired 1"), *attachment("paired 2"), *attachment("paired 3")};
    TPSTRecipients recipients;
    TPSTRecipient own{"A", "a@x", "SMTP"};
    // This row is not among the item's rows, so its name shows that a recipient's own source wins
    // over pairing.
    own.Source = std::make_shared<const rdo::SourceProperties>(row(1, "own to"));
    recipients.FTo = std::make_shared<List>(std::vector<TPSTRecipient>{own, {"B", "b@x", "SMTP"}});
    recipients.FCC = std::make_shared<List>(std::vector<TPSTRecipient>{{"C", "c@x", "SMTP"}});
    Attaches attaches({std::make_shared<Sourced>(attachment("own 1")), std::make_shared<Sourced>(nullptr),
                       std::make_shared<Sourced>(attachment("own mail", innerItem), embedded)});

    ipc::TStreamStorage data;
    request::WriteMail(data, {"Subject: outer"}, recipients, TPSTFields{}, &attaches, &source);
    halvex::CheckRequestMemory(data);
    const std::optional<rdo::SourceItem> item = halvex::ReadSource(data);
    ASSERT_TRUE(item);
    // The item's properties come back unchanged while its two lists are empty, because the rows
    // now travel in the records of the recipients and attachments.
    EXPECT_EQ(item->properties, source.properties);
    EXPECT_TRUE(item->recipients.empty() && item->attachments.empty());

    const TPSTRecipients read = halvex::ReadAllRecipients(halvex::Borrowed(data));
    QStringList names;
    sourceNames(read.FTo.get(), names);
    sourceNames(read.FCC.get(), names);
    halvex::TPSTServerAttaches server(halvex::Borrowed(data));
    sourceNames(&server, names);
    // Traced: A has its own row, B takes the type 1 row and C the type 2 row. The attachments give
    // own, paired by position 1, and own, and the mail's inner elements pair from innerItem.
    EXPECT_EQ(names.join(", "),
              "own to, paired to, paired cc, own 1, paired 2, own mail, [inner, inner to, inner file, ]");
}

// Bytes that are no serialized item fail the item, in the request's source
// and in an element's.
TEST(RequestRoundTrip, ASourceThatCannotBeReadIsRefused)
{
    // A request with no source is valid and gives an empty optional; only a source that is present
    // but unreadable throws.
    EXPECT_FALSE(halvex::ReadSource(ipc::TStreamStorage()));
    ipc::TStreamStorage broken;
    broken.WriteStream("source", QByteArray("garbage"));
    EXPECT_THROW(halvex::ReadSource(broken), std::invalid_argument);
    ipc::TStreamStorage data;
    // The fields of a recipient record go in a fixed order: name, address, address type, source.
    // finish() closes the record list before it is read.
    request::RecordWriter to(data, request::kTo);
    to.text("A");
    to.text("a@x");
    to.text("SMTP");
    to.source("garbage");
    to.finish();
    halvex::TPSTServerRecipients list(halvex::Borrowed(data), request::kTo);
    // The list opens and counts the record although its source is garbage; the source is parsed
    // when the item is fetched, so the error falls on GetItem.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_THROW(list.GetItem(0), std::invalid_argument);
}

}  // namespace

// An attachment whose stream breaks off part way: left out (no data, the
// others kept) when it says so, as on the direct road; else the mail fails.
TEST(RequestRoundTrip, AStreamThatBreaksOffIsLeftOutOrFailsTheMail)
{
    class Broken final : public QIODevice {
    public:
        Broken() { open(QIODevice::ReadOnly); }
        // Announces 1 MiB, far more than the 100000 bytes it delivers, so the failure comes when
        // part of the data has already been read.
        qint64 size() const override { return 1 << 20; }

    protected:
        qint64 readData(char* data, qint64 maxSize) override
        {
            if (m_given >= 100000) {
                // The text set here is what LeaveOut must receive as its reason.
                setErrorString("the disk broke");
                return -1;
            }
            // The last chunk is cut to what is left: with reads of 16384 bytes, six give 98304,
            // the seventh gives 1696, and the next one returns -1.
            const qint64 n = std::min<qint64>(maxSize, 100000 - m_given);
            std::fill(data, data + n, 'x');
            m_given += n;
            return n;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        qint64 m_given = 0;
    };
    class BrokenAttach final : public IPSTAttach {
    public:
        explicit BrokenAttach(bool leaveOut) : m_leaveOut(leaveOut) {}
        QString FileName() override { return "broken.bin"; }
        QString ContentID() override { return {}; }
        QIODevice* Stream() override { return &m_device; }
        // The return value decides the outcome: true drops the data of this attachment and keeps
        // the mail, false lets the error end the writing of the request.
        bool LeaveOut(const QString& reason) override
        {
            reasons << reason;
            return m_leaveOut;
        }
        // Public so that the test can check both the text and the number of calls.
        QStringList reasons;

    private:
        bool m_leaveOut;
        Broken m_device;
    };
    for (const bool leaveOut : {true, false}) {
        SCOPED_TRACE(leaveOut ? "left out" : "fails");
        auto broken = std::make_shared<BrokenAttach>(leaveOut);
        // The broken attachment comes first, so the good one after it shows that writing goes on.
        Attaches attaches({broken, std::make_shared<Attach>("a.txt", QByteArray("A"))});
        ipc::TStreamStorage data;
        if (!leaveOut) {
            // With a refusal to leave it out, the write itself throws, so the partly filled
            // storage is not read in this round.
            EXPECT_THROW(request::WriteMail(data, {"Subject: s", "", "b"}, TPSTRecipients{}, TPSTFields{}, &attaches),
                         ipc::EStorageError);
            continue;
        }
        request::WriteMail(data, {"Subject: s", "", "b"}, TPSTRecipients{}, TPSTFields{}, &attaches);
        EXPECT_EQ(broken->reasons, QStringList({"the disk broke"}));
        halvex::TPSTServerAttaches server(halvex::Borrowed(data));
        QStringList lines;
        describe(&server, "", lines);
        // The attachment keeps its position and name but has no data, not the 100000 bytes already
        // read. Its content ID is empty, hence the two spaces.
        EXPECT_EQ(lines, QStringList({"broken.bin  (no data)", "a.txt a.txt@cid =A"}));
    }
}

// The RTF bodies travel as text values, each byte of the RTF one character,
// so that the server hands the writer back every byte, those above 0x7F too.
TEST(RequestRoundTrip, RtfBodiesTravelAsTextWithEveryByteKept)
{
    // Holds bytes above 0x7F, among them 0x80 and 0xFF. The space and the brace after the hex
    // escapes are no hex digits and so end them.
    const QByteArray rtf("{\\rtf1\\ansi caf\xe9 \x80\xff}");
    TPSTFields mail;
    mail.Add("RTF", rtf);
    TPSTFields meeting;
    meeting.Add("rtfbody", rtf);
    ipc::TStreamStorage mailData;
    request::WriteFields(mailData, mail, request::kMailFields);
    ipc::TStreamStorage meetingData;
    request::WriteFields(meetingData, meeting, request::kAppointmentFields);
    // Latin-1 maps each byte to the character of the same number, so 0xE9 becomes U+00E9 and
    // toLatin1 turns it back into one byte; read as UTF-8 these bytes would not survive.
    EXPECT_EQ(mailData.ReadString("fields:rtf"), QString::fromLatin1(rtf));
    EXPECT_EQ(meetingData.ReadString("fields:rtfbody"), QString::fromLatin1(rtf));
    EXPECT_EQ(halvex::ReadFields(mailData, request::kMailFields).Get("RTF").toString().toLatin1(), rtf);
    EXPECT_EQ(halvex::ReadFields(meetingData, request::kAppointmentFields).Get("rtfbody").toString().toLatin1(), rtf);
}

namespace {

// A text of `bytes` bytes as a record holds it: its count and the bytes (a
// source's form is a text's).
void rawText(request::RecordWriter& out, std::uint32_t bytes)
{
    // The source call takes a count of bytes as given, so it can produce an odd length, which
    // text() cannot since it writes whole two-byte characters.
    out.source(QByteArray(qsizetype(bytes), 'x'));
}

// Writes a complete record in the order name, address, type, source, so that the length of the
// name is the one thing that can be wrong with it.
void recipient(request::RecordWriter& out, std::uint32_t nameBytes)
{
    rawText(out, nameBytes);
    out.text("a@x");
    out.text("SMTP");
    out.source({});
}

// An attachments list of one attached mail: its display name of that many
// bytes, and a To list of two, the second's name of `nameBytes`.
void attachedMail(ipc::TStreamStorage& data, std::uint32_t displayNameBytes, std::uint32_t nameBytes)
{
    ipc::TStreamStorage inner;
    inner.WriteString(request::kEml, "Subject: inner\r\n\r\n");
    request::RecordWriter to(inner, request::kTo);
    // A good recipient first, so the scan has to go on to the second record to find the bad
    // length.
    recipient(to, 2);
    recipient(to, nameBytes);
    to.finish();
    request::RecordWriter out(data, request::kAttachments);
    out.u8(std::uint8_t(request::AttachmentKind::Mail));
    out.u32(0);
    out.text("");
    out.text("");
    out.source({});
    rawText(out, displayNameBytes);
    // The size of the nested entries is written before them, so the inner storage must be complete
    // by now; its To list is finished above for that reason.
    out.i64(ipc::entriesSize(inner));
    out.entries(inner);
    out.finish();
}

}  // namespace

// A text length the reader of a record refuses (odd, or beyond
// kMaxRecordText) is refused by the scan of the request already, wherever
// the text stands, before the writer is handed anything; the lengths the
// reader takes pass both.
TEST(RequestRoundTrip, ATextOfABadLengthIsRefusedByTheScan)
{
    // tooLong is two above the limit and so stays even, which makes the limit alone the cause of
    // its refusal; longest is the limit itself and must pass.
    const std::uint32_t odd = 3, tooLong = request::kMaxRecordText + 2, longest = request::kMaxRecordText;
    const struct {
        const char* what;
        // Writes the lists of one case into a storage that already holds the mail text.
        std::function<void(ipc::TStreamStorage&)> fill;
        bool refused;
    } cases[] = {
        {"a recipient's name of odd length",
         [&](auto& d) {
             request::RecordWriter to(d, request::kTo);
             recipient(to, 2);
             recipient(to, odd);
             to.finish();
         },
         true},
        {"a recipient's name beyond the longest",
         [&](auto& d) {
             request::RecordWriter cc(d, request::kCc);
             recipient(cc, tooLong);
             cc.finish();
         },
         true},
        {"an attachment's file name of odd length",
         [&](auto& d) {
             request::RecordWriter out(d, request::kAttachments);
             out.u8(std::uint8_t(request::AttachmentKind::NoData));
             out.u32(0);
             // The file name is the first text of the record. A record of kind NoData ends with
             // its source, with no display name or entries after it.
             rawText(out, odd);
             out.text("");
             out.source({});
             out.finish();
         },
         true},
        {"an attached mail's display name of odd length", [&](auto& d) { attachedMail(d, odd, 2); }, true},
        {"an attached mail's recipient beyond the longest", [&](auto& d) { attachedMail(d, 10, tooLong); }, true},
        {"texts of no bytes and of the longest",
         [&](auto& d) {
             request::RecordWriter to(d, request::kTo);
             // A name of no bytes is a valid empty text, so the lower bound is 0.
             recipient(to, 0);
             recipient(to, longest);
             to.finish();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ipc::TStreamStorage data;
        data.WriteString(request::kEml, "Subject: outer\r\n\r\n");
        c.fill(data);
        if (!c.refused) {
            EXPECT_NO_THROW(halvex::CheckRequestMemory(data));
            const TPSTRecipients read = halvex::ReadAllRecipients(halvex::Borrowed(data));
            // The name is counted in two-byte characters, so its size is half the number of bytes
            // written. Item 1 is the recipient with the longest name.
            EXPECT_EQ(read.FTo->GetItem(1)->Name.size(), qsizetype(longest / 2));
            continue;
        }
        try {
            halvex::CheckRequestMemory(data);
            ADD_FAILURE() << "the scan took the request";
        } catch (const std::runtime_error& e) {
            // The message is checked as well, so that a runtime error with some other cause does
            // not pass for the refusal of the length.
            EXPECT_TRUE(QString(e.what()).contains("bad length")) << e.what();
        }
        // The lists refuse it as they are opened, before an element is read.
        EXPECT_THROW(
            {
                halvex::ReadAllRecipients(halvex::Borrowed(data));
                halvex::TPSTServerAttaches attaches(halvex::Borrowed(data));
                for (int i = 0; i < attaches.Count(); ++i)
                    if (auto a = attaches.GetItem(i))
                        a->EmbeddedMessage();
            },
            std::runtime_error);
    }
}
