// The model against pffexport on every real Outlook file: folders and their
// item counts, and per item the subject, sender, recipients, dates and
// attachments with their bytes.

#include "engine/ost/attach_item.h"
#include "engine/ost/attach_list.h"
#include "engine/ost/contact_item.h"
#include "engine/ost/entry_readers.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "engine/ost/tests/pff_export.h"
#include "platform/mapi_tags/property_tags.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <cstdlib>
#include <ctime>

namespace fs = std::filesystem;
using namespace engine;
using ost_test::ExportFolder;
using ost_test::ExportItem;

namespace {

// Sets the process to UTC before the first test runs, so that local times from the model do not
// depend on the machine. tzset() makes the C library take over the changed variable.
class UtcZone : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
// The variable exists only so that the registration runs during static initialisation, before
// main. GoogleTest owns the environment and deletes it.
const auto* const kUtcZone = ::testing::AddGlobalTestEnvironment(new UtcZone);

std::vector<fs::path> allRealFiles()
{
    std::vector<fs::path> files = testing_support::realOstFiles();
    // An empty path means the file is not available, and the list then goes without it.
    if (fs::path enron = testing_support::requireOstFile("enron.pst"); !enron.empty())
        files.push_back(enron);
    for (const fs::path& pst : testing_support::sharedPstFiles())
        files.push_back(pst);
    return files;
}

// Formats a time as text, down to milliseconds. An invalid time becomes an empty string, so a date
// that is absent on both sides compares equal.
QString wallClock(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}

QString exportWallClock(const QString& text)
{
    return wallClock(ost_test::parseExportTime(text));
}

// Keeps trailing zeros, because attachments are compared byte for byte; callers that compare text
// strip them. A file that cannot be opened reads as empty.
QByteArray fileBytes(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// pffexport's view of a model item is keyed by its folder path and number.
struct Counts {
    int folders = 0;
    // Includes items that pffexport did not export, but not the posts that are skipped.
    int items = 0;
    // Includes embedded messages and the attachments inside them.
    int attachments = 0;
};

// The export folder that corresponds to the model's root: the one named like
// the root's folder item whose sub folders include all of the model's.
QString exportRootPath(TPSTRootFolder& root, const std::map<QString, ExportFolder>& exported)
{
    // The qualified call takes the name as the base class gives it, even where the root class has
    // a Name() of its own.
    const QString name = root.TPSTFolder::Name();
    QStringList children;
    for (int i = 0; i < root.FolderCount(); ++i)
        children << root.GetFolder(i)->Name();
    for (const auto& [path, folder] : exported) {
        // Accepts the name as a whole path or as its last part: for "Top", both "Top" and
        // "Root/Top" fit, but "Root/MyTop" does not.
        if (path != name && !path.endsWith(QLatin1Char('/') + name))
            continue;
        bool all = true;
        // Several folders can share the root's name, so the one that also has all of the model's
        // children is taken. A root without children matches the first folder of that name.
        for (const QString& child : children)
            all = all && exported.count(path + QLatin1Char('/') + child) > 0;
        if (all)
            return path;
    }
    // This text is no key of the export, so compareFolder fails on it and the message shows which
    // name was sought.
    return QStringLiteral("<not found: %1>").arg(name);
}

void compareRecipients(TPSTMailItem& mail, const ExportItem& expected)
{
    const std::pair<const char*, TRecipientType> kTypes[] = {
        {"To", TRecipientType::rtTo}, {"CC", TRecipientType::rtCC}, {"BCC", TRecipientType::rtBCC}};
    for (const auto& [label, type] : kTypes) {
        SCOPED_TRACE(label);
        QList<ost_test::ExportRecipient> want;
        // The export keeps all recipients in one list. Filtering by label keeps their order, so
        // the two lists can be compared by index.
        for (const auto& r : expected.recipients)
            if (r.type == QLatin1String(label))
                want.append(r);
        const TRecipientList& got = mail.Recipients(type);
        // Has to be fatal, as `want` is indexed with the model's count below. It ends only this
        // function; compareMail goes on.
        ASSERT_EQ(got.Count(), want.size());
        for (int i = 0; i < got.Count(); ++i) {
            const TMailRecipient& r = got.GetItem(i);
            if (!want[i].displayName.isEmpty()) {
                EXPECT_EQ(r.DisplayName, want[i].displayName);
            }
            if (want[i].addressType == QLatin1String("SMTP")) {
                EXPECT_EQ(r.EMail, want[i].email);
            } else if (r.AddrType == QLatin1String("SMTP")) {
                EXPECT_TRUE(r.EMail.contains(QLatin1Char('@'))) << r.EMail.toStdString();
            } else {
                EXPECT_EQ(r.EMail, want[i].email);
            }
        }
    }
}

// Declared ahead because embedded messages lead from compareAttachments back to compareMail.
void compareMail(TPSTMailItem& mail, const ExportItem& expected, Counts& counts, int depth);

void compareAttachments(TPSTMailItem& mail, const ExportItem& expected, Counts& counts, int depth)
{
    TAttachList& list = mail.Attaches(false);
    const int count = list.Count();
    // The export drives the loop, and its numbers start at 1 where the model's start at 0:
    // attachment 1 is GetAttach(0).
    for (const auto& [number, a] : expected.attachments) {
        SCOPED_TRACE("attachment " + std::to_string(number));
        ASSERT_LE(number, count);
        TPSTAttachItem* attach = list.GetAttach(number - 1);
        ASSERT_NE(attach, nullptr);
        ++counts.attachments;
        if (!a.messageDir.empty()) {
            // Fatal, because the result of AsMailItem() is dereferenced below.
            ASSERT_TRUE(attach->isEmbeddedMessage());
            // The kind comes from the directory name without its number: "Message00001" gives
            // "Message".
            const QString kind = QString::fromStdString(a.messageDir.filename().string()).left(7);
            compareMail(*attach->AsMailItem(), ost_test::readItem(a.messageDir, kind), counts, depth + 1);
            continue;
        }
        EXPECT_FALSE(attach->isEmbeddedMessage());
        const QString name = attach->FileName();
        // The export may shorten a long name with "...", and then only the part before the dots
        // can be compared: for "longna...txt" the model's name has to start with "longna".
        const qsizetype cut = a.name.indexOf(QLatin1String("..."));
        if (cut < 0) {
            EXPECT_TRUE(ost_test::sameExportName(name, a.name)) << name.toStdString() << " vs " << a.name.toStdString();
        } else {
            EXPECT_TRUE(name.startsWith(a.name.left(cut))) << name.toStdString() << " vs " << a.name.toStdString();
        }
        const QByteArray want = fileBytes(a.file);
        const QByteArray got = attach->Bytes();
        EXPECT_EQ(got.size(), want.size());
        // Compared as a plain condition, so that a mismatch prints this message and not the
        // contents of both files.
        EXPECT_TRUE(got == want) << "attachment bytes differ";
    }
}

void compareMail(TPSTMailItem& mail, const ExportItem& expected, Counts& counts, int depth)
{
    // Stops endless nesting: an embedded message at depth 8 fails the test instead of recursing
    // further.
    ASSERT_LT(depth, 8);
    // A field the export does not have reads as an empty string. Where the code below does not ask
    // contains() first, the model's value must then be empty as well.
    const auto field = [&](const char* key) { return expected.fields.value(QLatin1String(key)); };
    EXPECT_EQ(mail.Subject(), trimmedName(field("Subject")));
    if (expected.fields.contains(QStringLiteral("Sender name"))) {
        EXPECT_EQ(mail.Sender().RecipientDisplayName, field("Sender name"));
    }
    if (expected.fields.contains(QStringLiteral("Sender email address"))) {
        const TMailRecipient& sender = mail.Sender();
        // As with recipients, the model may give an SMTP address where the export shows another
        // kind, so a difference is accepted only in that form.
        if (sender.EMail != field("Sender email address")) {
            EXPECT_TRUE(sender.AddrType == QLatin1String("SMTP") && sender.EMail.contains(QLatin1Char('@')))
                << sender.EMail.toStdString() << " vs " << field("Sender email address").toStdString();
        }
    }
    const std::pair<const char*, TMailDate> kDates[] = {{"Client submit time", TMailDate::mdClientSubmit},
                                                        {"Delivery time", TMailDate::mdDelivery},
                                                        {"Creation time", TMailDate::mdCreation},
                                                        {"Modification time", TMailDate::mdModification}};
    for (const auto& [label, which] : kDates)
        EXPECT_EQ(wallClock(mail.Date(which)), exportWallClock(field(label))) << label;
    // The times and the place are compared only for items exported as appointments; a meeting item
    // of another kind is checked as a mail alone.
    if (auto* meeting = dynamic_cast<TPSTMeetingItem*>(&mail);
        meeting && expected.kind == QLatin1String("Appointment")) {
        if (expected.fields.contains(QStringLiteral("Start time"))) {
            EXPECT_EQ(wallClock(meeting->AppoitmentStart()), exportWallClock(field("Start time")));
        }
        if (expected.fields.contains(QStringLiteral("End time"))) {
            EXPECT_EQ(wallClock(meeting->AppoitmentEnd()), exportWallClock(field("End time")));
        }
        EXPECT_EQ(meeting->Location(), field("Location"));
    }
    // Without a recipient list in the export there is nothing to hold the model's recipients
    // against.
    if (expected.hasRecipients)
        compareRecipients(mail, expected);
    if (fs::exists(expected.dir / "InternetHeaders.txt")) {
        QByteArray want = fileBytes(expected.dir / "InternetHeaders.txt");
        while (want.endsWith('\0'))
            want.chop(1);
        EXPECT_EQ(mail.Headers(), QString::fromUtf8(want));
    }
    // The raw bodies handed to body decoding, as pffexport writes them.
    const std::pair<const char*, BodyKind> kBodies[] = {
        {"Message.txt", BodyKind::PlainText}, {"Message.html", BodyKind::Html}, {"Message.rtf", BodyKind::Rtf}};
    // Reads the stored bytes straight from the libpff item, before any decoding. A body that
    // pffexport did not write is not looked at.
    for (const auto& [name, kind] : kBodies) {
        if (fs::exists(expected.dir / name)) {
            QByteArray want = fileBytes(expected.dir / name);
            while (want.endsWith('\0'))  // pffexport writes the terminating zero of some bodies
                want.chop(1);
            EXPECT_TRUE(readMessageBody(mail.item(), kind) == want) << name;
        }
    }
    compareAttachments(mail, expected, counts, depth);
}

void compareItem(TPSTDetailItem& item, const ExportItem& expected, Counts& counts)
{
    SCOPED_TRACE(expected.dir.string());
    if (auto* contact = dynamic_cast<TPSTContactItem*>(&item)) {
        // The model presents distribution lists as contact items too, so both kinds are accepted.
        EXPECT_TRUE(expected.kind == QLatin1String("Contact") || expected.kind == QLatin1String("DistributionList"))
            << expected.kind.toStdString();
        // For contacts the export's subject is the counterpart of the file-as name.
        EXPECT_EQ(contact->Field(TPSTContactField::pcfFileAs).toString(), expected.fields.value("Subject"));
        if (expected.fields.contains(QStringLiteral("Email address 1"))) {
            EXPECT_EQ(contact->Field(TPSTContactField::pcfEMailAddress1).toString(),
                      expected.fields.value("Email address 1"));
        }
        if (expected.fields.contains(QStringLiteral("Given name"))) {
            EXPECT_EQ(contact->Field(TPSTContactField::pcfGivenName).toString(), expected.fields.value("Given name"));
        }
        return;
    }
    auto* mail = dynamic_cast<TPSTMailItem*>(&item);
    ASSERT_NE(mail, nullptr);
    // A meeting item that lies in a mail folder has to be exported as "Meeting". In other folders
    // the kind is left open, as appointments are meeting items as well.
    if (dynamic_cast<TPSTMeetingItem*>(mail) && item.Owner() && dynamic_cast<TPSTMailFolder*>(item.Owner())) {
        EXPECT_EQ(expected.kind, QStringLiteral("Meeting"));
    }
    compareMail(*mail, expected, counts, 0);
}

// Compares a folder's items with the export and then goes down into its sub-folders. Each visited
// path is put in `listed`, which the test uses afterwards to find exported folders that the model
// does not show.
void compareFolder(TPSTFolder& folder, const QString& exportPath, const std::map<QString, ExportFolder>& exported,
                   Counts& counts, QSet<QString>& listed)
{
    SCOPED_TRACE(exportPath.toStdString());
    ++counts.folders;
    listed.insert(exportPath);
    const auto found = exported.find(exportPath);
    // Fatal for this folder: its items and everything below it stay uncompared, while its siblings
    // are still checked.
    ASSERT_NE(found, exported.end()) << "folder missing in pffexport's export";
    const ExportFolder& expected = found->second;
    const int count = folder.ItemCount();
    int posts = 0;
    for (int i = 0; i < count; ++i) {
        TPSTDetailItem* item = folder.GetItem(i);
        ASSERT_NE(item, nullptr) << "item " << i;
        // pffexport leaves out posts (it says "Skipped item ... of type: IPM.Post").
        if (ReadEntryUTF16(item->item(), 0, mapi::PidTagMessageClass.id).startsWith(QLatin1String("IPM.Post"))) {
            ++posts;
            item->Free();
            continue;
        }
        // The export numbers items from 1, and a skipped post still uses up its number: with a
        // post at index 2, the item at index 3 is looked up as 4.
        const auto e = expected.items.find(i + 1);
        if (e == expected.items.end()) {
            ADD_FAILURE() << "item " << i << " not exported";
        } else
            compareItem(*item, e->second, counts);
        ++counts.items;
        item->Free();
    }
    // The loop finds model items that the export lacks; this count finds exported items that the
    // model lacks.
    EXPECT_EQ(count - posts, static_cast<int>(expected.items.size()));
    folder.ClearItems(true);
    for (int i = 0; i < folder.FolderCount(); ++i) {
        TPSTFolder* sub = folder.GetFolder(i);
        // The path is built the way the export's keys are, with "/" between the names, so it can
        // be looked up directly.
        compareFolder(*sub, exportPath + QLatin1Char('/') + sub->Name(), exported, counts, listed);
    }
}

}  // namespace

TEST(OstModelData, MatchesPffExportOnEveryRealFile)
{
    const auto files = allRealFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        testing_support::TempDir tmp;
        // Each file gets its own directory, so that exports do not mix.
        const auto exported = ost_test::readExport(ost_test::runPffExport(file, tmp.path()));
        ASSERT_FALSE(exported.empty());
        TPSTFile pst(QString::fromStdString(file.string()));
        ASSERT_NE(pst.Root(), nullptr);
        // An unreadable store also has a root that is not null, so the null check alone would let
        // it pass as an empty tree.
        ASSERT_EQ(dynamic_cast<TPSTErrorRootFolder*>(pst.Root()), nullptr);
        Counts counts;
        QSet<QString> listed;
        const QString rootPath = exportRootPath(*pst.Root(), exported);
        compareFolder(*pst.Root(), rootPath, exported, counts, listed);
        // Every exported folder with items below the root is in the model's
        // tree; none of these files has items in the kinds of folder the model
        // leaves out (tasks, notes, journal).
        for (const auto& [path, folder] : exported) {
            // The "/" after the root path keeps out siblings that merely start alike: "Top2/Inbox"
            // is not below "Top".
            if (path.startsWith(rootPath + QLatin1Char('/')) && !folder.items.empty()) {
                EXPECT_TRUE(listed.contains(path)) << "not listed: " << path.toStdString();
            }
        }
        // More than the root itself must have been visited, or the comparison would have shown
        // next to nothing.
        EXPECT_GT(counts.folders, 1);
        std::printf("%s: %d folders, %d items, %d attachments compared\n", file.filename().c_str(), counts.folders,
                    counts.items, counts.attachments);
    }
}
