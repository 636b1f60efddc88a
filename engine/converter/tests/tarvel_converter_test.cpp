/*
 * Runs the converter over small sample stores with a recording writer in place of a real one, and
 * checks what the writer was given, in which order, and what was logged and counted. ConvertRun
 * ties the options, the converter and a shared WriterLog together. A test first sets its hooks or
 * picks its folders, then calls Execute, which obtains the writer from the factory, and afterwards
 * reads the log. The later tests cover how a run ends early (cancel, lost writer, refused writer)
 * and how the converter is registered in the shared manager.
 */
#include "engine/converter/tarvel_converter.h"
#include "engine/writer/writer_lost.h"

#include "engine/converter/tarvel_task.h"
#include "engine/converter/tests/recording_writer.h"
#include "engine/options/folder_path.h"
#include "engine/options/tarvel_properties.h"
#include "engine/ost/mail_item.h"
#include "engine/ost/pst_file.h"
#include "engine/ost/pst_folder.h"
#include "platform/rdo/ole_error.h"
#include "testing/core_application.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

using options::TCustomProperties;
using options::TLogInfo;

using namespace engine;
using converter_test::RecordingWriter;
using converter_test::WriterLog;

namespace {

using testing_support::ensureApplication;

// The handlers capture this object, so a run has to stay where it was built. A test may replace a
// handler or the whole converter before Execute; handlers set on the old converter do not carry
// over to a new one.
struct ConvertRun {
    explicit ConvertRun(const std::string& file)
    {
        ensureApplication();
        // As at program start: the list frees the folder paths put into it.
        RegisterFolderPathInfo();
        // An empty name leaves the options without a source, so a test can run Execute with none
        // or set an unreadable one itself.
        if (!file.empty())
            options.SetOSTFileName(QString::fromStdString(testing_support::requireSharedFile(file).string()));
        // The factory below ignores this path, so nothing has to exist there. Other tests compare
        // it with the string their own factory receives.
        options.SetDestination(QStringLiteral("/nonexistent/out.pst"));
        // A line reads "level file: message", with the level as the number of the TLogInfo value.
        // File and message go into one arg call because that replaces both in a single pass: a
        // "%3" inside a file name is then not taken for a place marker.
        options.OnLog = [this](TCustomProperties&, TLogInfo info, const QString& file, const QString& msg) {
            logLines.append(QStringLiteral("%1 %2: %3").arg(int(info)).arg(file, msg));
        };
        // Counting the calls lets a test show that a run ended before any destination was made.
        converter = std::make_unique<TTarvelConverter>(&options, [this](const QString&) {
            ++writersMade;
            return std::make_unique<RecordingWriter>(log);
        });
        // Progress goes into the same list as the writer's calls, so a test can check where it
        // falls between them.
        converter->OnProgress = [this](TTarvelConverter& c, int percent, bool&) {
            log->events.append(QStringLiteral("progress %1 %2").arg(percent).arg(c.CurrentFolder()));
        };
    }
    // The prefix becomes part of a regular expression without escaping, so it must not hold
    // characters that are special there. It also matches longer paths: "mail Inbox" finds the
    // mails of "Inbox > tmp" too.
    QStringList eventsStarting(const QString& prefix) const
    {
        return log->events.filter(QRegularExpression("^" + prefix));
    }

    TTarvelProperties options;
    // Shared with the writer, so the recorded calls stay readable whether or not the writer still
    // exists.
    std::shared_ptr<WriterLog> log = std::make_shared<WriterLog>();
    // Declared after options so that it is destroyed before them: it was given a pointer to them.
    std::unique_ptr<TTarvelConverter> converter;
    int writersMade = 0;
    QStringList logLines;
};

// Four folders share the hundred percent equally, so the third one reports 3 * 25 = 75.
TEST(TarvelConverter, TreeRoadCreatesEachFolderBeforeItsItemsAndReportsQuarters)
{
    ConvertRun run("aranetic_multiple_to_cc.pst");
    ASSERT_TRUE(run.converter->Execute());
    EXPECT_EQ(run.eventsStarting("progress"), QStringList({"progress 25 Inbox", "progress 50 Junk E-mail",
                                                           "progress 75 Deleted Items", "progress 100 Sent Items"}));
    // The step is reported after the folder is created and before its mail is written, so the
    // percentage counts folders begun, not folders finished.
    EXPECT_EQ(run.log->events.mid(0, 3), QStringList({"folder Inbox IPF.Note", "progress 25 Inbox", "mail Inbox"}));
    // Nothing may reach the writer, and no progress may be reported, once it is closed.
    EXPECT_EQ(run.log->events.last(), "close");
    // A success line for each folder, so a command-line run reports what it did.
    EXPECT_EQ(run.options.LogInfoCount(TLogInfo::liSuccess), 4);
    EXPECT_EQ(run.converter->ItemErrors(), 0);
}

TEST(TarvelConverter, NestedFoldersAreWalkedDepthFirst)
{
    ConvertRun run("tika_various_body_types.pst");
    ASSERT_TRUE(run.converter->Execute());
    // The first entry is not compared. The other two show a parent directly followed by its child,
    // whose path is joined with " > ".
    const QStringList folders = run.eventsStarting("folder");
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[1], "folder Inbox IPF.Note");
    EXPECT_EQ(folders[2], "folder Inbox > tmp IPF.Note");
    // These four are all the mails of the sample; the tests that fail on the second mail count on
    // that number.
    EXPECT_EQ(run.eventsStarting("mail Inbox > tmp").size(), 4);
}

TEST(TarvelConverter, MailCarriesSenderRecipientsAndReceivedState)
{
    ConvertRun run("aranetic_multiple_to_cc.pst");
    ASSERT_TRUE(run.converter->Execute());
    // Must stop the test on failure, as the next line takes the first element.
    ASSERT_EQ(run.log->mails.size(), 1u);
    const converter_test::RecordedMail& mail = run.log->mails[0];
    const QStringList from = mail.lines.filter(QRegularExpression("^From: "));
    ASSERT_EQ(from.size(), 1);
    // Name and address both, never the name alone.
    EXPECT_TRUE(from[0].contains('<') && from[0].contains('@')) << from[0].toStdString();
    // Only the sum is checked, not how the sample divides its people between To and Cc. Both lists
    // must be present, since they are dereferenced here.
    EXPECT_GT(mail.recipients.FTo->Count() + mail.recipients.FCC->Count(), 1);
    EXPECT_TRUE(mail.fields.Get("received").toDateTime().isValid());
    // Exists asks only whether the field was handed over; its value is not looked at.
    EXPECT_TRUE(mail.fields.Exists("read"));
    EXPECT_TRUE(mail.fields.Exists("RTF"));
}

// Reads the bodies straight from the model, without the converter, to have something to compare
// its output with. Items of other classes and mails with an empty RTF body are left out, just as
// the test skips them on the writer's side, so the two counts can be compared.
void collectRtf(TPSTFolder& folder, QList<QByteArray>& into)
{
    for (int i = 0; i < folder.ItemCount(); ++i)
        if (auto* mail = dynamic_cast<TPSTMailItem*>(folder.GetItem(i)))
            if (QByteArray rtf = mail->rtfBodyBytes(); !rtf.isEmpty())
                into.append(rtf);
    for (int i = 0; i < folder.FolderCount(); ++i)
        collectRtf(*folder.GetFolder(i), into);
}

// The RTF body reaches the writer as the bytes the source holds: this file's
// RTF carries raw 8-bit font names, which a decode in the message's code page
// and an encode to Latin-1 or UTF-8 would not give back.
TEST(TarvelConverter, RtfReachesTheWriterAsTheBytesRead)
{
    ConvertRun run("tika_various_body_types.pst");
    ASSERT_TRUE(run.converter->Execute());
    // The sample is opened a second time, apart from the converter's own reading of it.
    TPSTFile source(QString::fromStdString(testing_support::requireSharedFile("tika_various_body_types.pst").string()));
    ASSERT_NE(source.Root(), nullptr);
    QList<QByteArray> sourceRtf;
    collectRtf(*source.Root(), sourceRtf);
    // Guards the sample itself: with plain ASCII bodies the comparison below would pass even if
    // the text had been decoded and encoded again. The cast matters where char is signed, since
    // byte 0xE9 would be -23 there and never reach 0x80.
    ASSERT_TRUE(std::any_of(sourceRtf.begin(), sourceRtf.end(), [](const QByteArray& rtf) {
        return std::any_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }));
    int handed = 0;
    for (const converter_test::RecordedMail& mail : run.log->mails) {
        const QVariant rtf = mail.fields.Get("RTF");
        if (rtf.isNull() || rtf.toByteArray().isEmpty())
            continue;
        ++handed;
        // The type is checked by itself because toByteArray would also turn a QString into UTF-8
        // bytes and so hide a decoded body.
        EXPECT_EQ(rtf.typeId(), QMetaType::QByteArray);
        EXPECT_TRUE(sourceRtf.contains(rtf.toByteArray())) << rtf.toByteArray().left(200).toStdString();
    }
    // The loop only shows that each body handed over occurs in the source. The count shows that
    // none was dropped.
    EXPECT_EQ(handed, sourceRtf.size());
}

// A mail kept in the top of the store, outside every folder, is written to
// the top of the PST rather than left behind.
TEST(TarvelConverter, ItemsInTheTopOfTheStoreAreKept)
{
    ConvertRun run("rubymsg_attach_and_inline.pst");
    ASSERT_TRUE(run.converter->Execute());
    ASSERT_EQ(run.log->mails.size(), 1u);
    // An empty path stands for the top of the store.
    EXPECT_EQ(run.log->mails[0].folder, "");
    EXPECT_EQ(run.log->mails[0].attachNames.size(), 2);
    EXPECT_EQ(run.converter->ItemErrors(), 0);
}

// A meeting of a calendar goes the appointment road with its attachments
// (here two attached occurrences, embedded messages) and all its recipient lists.
TEST(TarvelConverter, MeetingCarriesItsAttachmentsAndRecipientLists)
{
    ConvertRun run("javalibpst_dist_list.pst");
    ASSERT_TRUE(run.converter->Execute());
    ASSERT_EQ(run.log->appointments.size(), 1u);
    const converter_test::RecordedMail& meeting = run.log->appointments[0];
    EXPECT_EQ(meeting.folder, "Calendar");
    // The recorder notes an embedded message as "(message)", so the two occurrences look alike and
    // only their number and kind are checked.
    EXPECT_EQ(meeting.attachNames, QStringList({"(message)", "(message)"}));
    EXPECT_EQ(meeting.fields.Get("subject").toString(), "Test appointment");
    // Asks for the presence of the three lists only; each of them may be empty.
    EXPECT_TRUE(meeting.recipients.FTo && meeting.recipients.FCC && meeting.recipients.FBCC);
    EXPECT_EQ(run.converter->ItemErrors(), 0);
}
// A failing item is logged and counted; the items after it are written.
TEST(TarvelConverter, FailingItemDoesNotStopTheRun)
{
    ConvertRun run("tika_various_body_types.pst");
    // Mails are numbered from 1, so the second of four fails and three are recorded.
    run.log->beforeMail = [](int n) {
        if (n == 2)
            throw EOleSysError(QStringLiteral("cannot save"), rdo::E_FAIL);
    };
    // The run still counts as done: a failed item shows in ItemErrors and in the log, not in the
    // return value.
    ASSERT_TRUE(run.converter->Execute());
    EXPECT_EQ(run.log->mails.size(), 3u);
    EXPECT_EQ(run.converter->ItemErrors(), 1);
    EXPECT_EQ(run.options.LogInfoCount(TLogInfo::liError), 1);
    EXPECT_EQ(run.logLines.filter("cannot save").size(), 1) << run.logLines.join('\n').toStdString();
    EXPECT_EQ(run.options.LogInfoCount(TLogInfo::liWarning), 1);  // the folder with the failed item
}

// A store that cannot be written takes no more items: the run ends with the
// write error, and no folder is reported converted past it.
TEST(TarvelConverter, FailedStoreWriteEndsTheRun)
{
    ConvertRun run("tika_various_body_types.pst");
    // The exception class is the same as for a single failing item. Only the code differs, and it
    // alone decides between going on and ending the run.
    run.log->beforeMail = [](int n) {
        if (n == 2)
            throw EOleSysError(QStringLiteral("cannot write: No space left on device"), rdo::MAPI_E_DISK_ERROR);
    };
    EXPECT_THROW(run.converter->Execute(), EOleSysError);
    EXPECT_EQ(run.log->mails.size(), 1u);
    // The error is thrown to the caller and also logged, but just once.
    EXPECT_EQ(run.logLines.filter(QStringLiteral("No space left on device")).size(), 1)
        << run.logLines.join('\n').toStdString();
    // Only the empty folders before it were reported, and nothing after it.
    for (const QString& line : run.logLines.filter(QStringLiteral("items converted")))
        EXPECT_TRUE(line.endsWith(QStringLiteral(": 0 items converted"))) << line.toStdString();
    EXPECT_TRUE(run.logLines.last().contains(QStringLiteral("No space left on device")))
        << run.logLines.join('\n').toStdString();
}

// A writer that lost its server takes no more items: the run ends there
// instead of counting every later item as failed.
TEST(TarvelConverter, LostWriterEndsTheRun)
{
    ConvertRun run("tika_various_body_types.pst");
    run.log->beforeMail = [](int n) {
        if (n == 2)
            throw EWriterLost("PST engine error 32");
    };
    // The exception has to leave Execute with its own type, so that a caller can tell a lost
    // writer from other errors.
    EXPECT_THROW(run.converter->Execute(), EWriterLost);
    EXPECT_EQ(run.log->mails.size(), 1u);
    // Losing the writer is not a fault of the mail being written, so it is not counted, unlike the
    // ordinary failure above, which gives 1.
    EXPECT_EQ(run.converter->ItemErrors(), 0);
}

// The arm function is called on a finished ConvertRun before Execute and sets up where the cancel
// comes from. The folders are the complete list of folder events expected, so one folder too many
// fails the test.
struct CancelCase {
    const char* name;
    std::function<void(ConvertRun&)> arm;
    QStringList folders;
};

class TarvelConverterCancel : public ::testing::TestWithParam<CancelCase> {};

// A cancel ends the whole walk (no further folder at any level) and the run
// is not reported as a success.
TEST_P(TarvelConverterCancel, StopsTheWholeWalk)
{
    ConvertRun run("aranetic_multiple_to_cc.pst");
    GetParam().arm(run);
    EXPECT_FALSE(run.converter->Execute());
    EXPECT_TRUE(run.converter->Canceled());
    EXPECT_EQ(run.eventsStarting("folder"), GetParam().folders);
    EXPECT_EQ(run.log->events.last(), "close");  // what was written is kept
}

// A folder is created before its progress is reported, so the one in which the cancel falls is
// still in the list. The fourth, Sent Items, must not be.
const QStringList kFirstThree = {"folder Inbox IPF.Note", "folder Junk E-mail IPF.Note",
                                 "folder Deleted Items IPF.Note"};

INSTANTIATE_TEST_SUITE_P(
    Roads, TarvelConverterCancel,
    ::testing::Values(CancelCase{"ProgressHandlerInThirdFolder",
                                 [](ConvertRun& run) {
                                     run.converter->OnProgress = [](TTarvelConverter&, int percent, bool& cancel) {
                                         // 75 is the step of the third of four folders. At the
                                         // other steps the flag is set to false and the walk goes
                                         // on.
                                         cancel = percent == 75;
                                     };
                                 },
                                 kFirstThree},
                      CancelCase{"CancelCalledFromItemEvent",
                                 [](ConvertRun& run) {
                                     // Cancels by the method instead of the handler's flag. The
                                     // first call comes while Inbox is being converted, so no
                                     // second folder is created.
                                     run.converter->OnFolderProgress = [](TTarvelConverter& c, int, bool&) {
                                         c.Cancel();
                                     };
                                 },
                                 {"folder Inbox IPF.Note"}},
                      CancelCase{"SelectedFolders",
                                 [](ConvertRun& run) {
                                     // Both root-level entries picked; a cancel in the first stops the second.
                                     TPSTRootFolder* root = nullptr;
                                     // The store has to be open before its folders can be picked,
                                     // so the wait comes ahead of OST().
                                     ASSERT_TRUE(run.options.WaitForOST());
                                     root = run.options.OST()->Root();
                                     ASSERT_GE(root->FolderCount(), 2);
                                     for (int i = 0; i < 2; ++i) {
                                         const int n = run.options.List().Add(root->GetFolder(i)->Name());
                                         // No folder path is attached to these entries, only the
                                         // folder itself. The recorded path is therefore empty,
                                         // and the expected event has two spaces side by side.
                                         run.options.List().SetInfo(n, kPSTFolderInfo, root->GetFolder(i));
                                     }
                                     // Cancels at the first report, which belongs to the first
                                     // picked entry.
                                     run.converter->OnProgress = [](TTarvelConverter&, int, bool& cancel) {
                                         cancel = true;
                                     };
                                 },
                                 {"folder  IPF.Note"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TarvelConverter, SelectedEntryWithoutFolderIsLoggedAndSkipped)
{
    ConvertRun run("aranetic_multiple_to_cc.pst");
    ASSERT_TRUE(run.options.WaitForOST());
    TPSTRootFolder* root = run.options.OST()->Root();
    ASSERT_GT(root->FolderCount(), 0);
    TPSTFolder* inbox = root->GetFolder(0);
    foundation::TFileList& list = run.options.List();
    // This entry has a path but no folder attached. The converter can only log it, and must then
    // go on to the next one.
    list.SetInfo(list.Add("lost"), kFolderPathInfo, NewFolderPath("\\Store\\Lost\\"));
    const int n = list.Add("inbox");
    // The closing separator is dropped and the inner one shown as " > ", so the writer sees "Store
    // > Inbox" rather than the folder's place in the store.
    list.SetInfo(n, kFolderPathInfo, NewFolderPath("Store\\Inbox\\"));
    list.SetInfo(n, kPSTFolderInfo, inbox);
    ASSERT_TRUE(run.converter->Execute());
    EXPECT_EQ(run.eventsStarting("folder"), QStringList({"folder Store > Inbox IPF.Note"}));
    EXPECT_EQ(run.eventsStarting("mail").size(), 1);
    // Filtering by a string is a plain text search, so the backslash needs no escaping beyond that
    // of the literal.
    EXPECT_EQ(run.logLines.filter("Store\\Lost").size(), 1) << run.logLines.join('\n').toStdString();
}

// The OST is opened and checked before the destination exists: a file that
// cannot be read makes no writer (so no empty PST).
TEST(TarvelConverter, UnreadableOSTCreatesNoDestination)
{
    ConvertRun missing("");
    missing.options.SetOSTFileName("/nonexistent/mail.ost");
    EXPECT_FALSE(missing.converter->Execute());
    EXPECT_EQ(missing.writersMade, 0);
    // An unreadable source is reported through the log and a false result, not by an exception.
    EXPECT_EQ(missing.options.LogInfoCount(TLogInfo::liError), 1);

    // Having no source name at all ends the same way, before the factory is called.
    ConvertRun noName("");
    EXPECT_FALSE(noName.converter->Execute());
    EXPECT_EQ(noName.writersMade, 0);
}

// One way for the in-process factory to fail: the code it throws, whether OnMapiError is set, and
// what Execute and the handler count should then show.
struct WriterErrorCase {
    const char* name;
    std::uint32_t code;
    bool mapiHandler;
    int expect;  // 0 false, 1 true, 2 throws
    int mapiErrors;
};

class TarvelConverterWriterError : public ::testing::TestWithParam<WriterErrorCase> {};

// The first factory throws in every case, so the outcome depends on the code and the handler
// alone. A not-found code goes to the handler if there is one, CO_E_WRONGOSFORAPP goes to the
// second factory, and what remains is thrown to the caller.
TEST_P(TarvelConverterWriterError, TakesItsRoad)
{
    const WriterErrorCase& c = GetParam();
    ConvertRun run("aranetic_multiple_to_cc.pst");
    int mapiErrors = 0;
    int serverWriters = 0;
    // The server road's writer takes the same walk as the in-process one.
    run.converter = std::make_unique<TTarvelConverter>(
        &run.options, [&](const QString&) -> std::unique_ptr<IPSTWriter> { throw EOleSysError("refused", c.code); },
        [&](const QString& destination) {
            ++serverWriters;
            EXPECT_EQ(destination, "/nonexistent/out.pst");
            return std::make_unique<RecordingWriter>(run.log);
        });
    // Without a handler the not-found error must come out of Execute; otherwise nobody would learn
    // of it.
    if (c.mapiHandler)
        run.converter->OnMapiError = [&](TTarvelConverter&) { ++mapiErrors; };
    // The handler set by ConvertRun went away with the converter replaced above, so progress is
    // counted afresh here.
    int progress = 0;
    run.converter->OnProgress = [&](TTarvelConverter&, int, bool&) { ++progress; };
    if (c.expect == 2) {
        EXPECT_THROW(run.converter->Execute(), EOleSysError);
    } else {
        EXPECT_EQ(run.converter->Execute(), c.expect == 1);
    }
    EXPECT_EQ(mapiErrors, c.mapiErrors);
    // This is the one code after which a writer exists at all. Progress, mails and the closing
    // call must all be there for it and be absent for the others.
    const bool byServer = c.code == rdo::CO_E_WRONGOSFORAPP;
    EXPECT_EQ(serverWriters, byServer ? 1 : 0);
    EXPECT_EQ(progress > 0, byServer);
    EXPECT_EQ(run.log->mails.empty(), !byServer);
    EXPECT_EQ(run.log->events.contains("close"), byServer);
}

// MapiMissingNoHandler and OtherCode both throw, one for want of a handler and one in spite of it:
// the handler's road needs a fitting code and a handler together.
INSTANTIATE_TEST_SUITE_P(Codes, TarvelConverterWriterError,
                         ::testing::Values(WriterErrorCase{"MapiNotFound", rdo::MAPI_E_NOT_FOUND, true, 0, 1},
                                           WriterErrorCase{"FileNotFound", rdo::E_FILE_NOT_FOUND, true, 0, 1},
                                           WriterErrorCase{"MapiMissingNoHandler", rdo::MAPI_E_NOT_FOUND, false, 2, 0},
                                           WriterErrorCase{"WrongBitnessGoesToServer", rdo::CO_E_WRONGOSFORAPP, false,
                                                           1, 0},
                                           WriterErrorCase{"OtherCode", rdo::E_FAIL, true, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TarvelConverter, ServerRoadWithoutClientFailsClearly)
{
    ConvertRun run("aranetic_multiple_to_cc.pst");
    // No second factory is passed, so the code that would lead to the server has nowhere to go and
    // Execute must throw.
    run.converter = std::make_unique<TTarvelConverter>(&run.options, [](const QString&) -> std::unique_ptr<IPSTWriter> {
        throw EOleSysError("wrong bitness", rdo::CO_E_WRONGOSFORAPP);
    });
    EXPECT_THROW(run.converter->Execute(), std::runtime_error);
}

TEST(TarvelConverter, OptionsOfAnotherClassAreRefused)
{
    // The manager is shared by the whole process, so it is emptied before the test and again at
    // its end to keep registrations from reaching other tests.
    ConverterManager().Clear();
    RegisterTarvelConverter([](const QString&) -> std::unique_ptr<IPSTWriter> { return nullptr; });
    TCustomProperties options;
    // The registered creator accepts the base class pointer, so the wrong kind of options can only
    // be found at run time, when the converter is created.
    EXPECT_THROW(ConverterClass()(&options), std::invalid_argument);
    ConverterManager().Clear();
}

TEST(FolderDisplayPath, DropsTheOuterSeparators)
{
    // Only outer separators go: "Store\Inbox\" keeps the one in the middle. A path with nothing
    // left, such as a lone separator, is shown as "Outlook".
    const std::pair<QString, QString> cases[] = {
        {"\\Inbox\\", "Inbox"}, {"Store\\Inbox\\", "Store\\Inbox"}, {"\\", "Outlook"}, {"", "Outlook"}};
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(FolderDisplayPath(path), expected);
    }
}

TEST(ConverterManager, MapsConvertTypesToTaskClasses)
{
    TConverterManager manager;
    manager.SetTask(0, [](TCustomProperties* p) { return std::make_unique<TTarvelTask>(p); });
    EXPECT_TRUE(manager.GetTask(0));
    // An unknown type gives an empty function, so a caller has to test the result before calling
    // it.
    EXPECT_FALSE(manager.GetTask(1));
    // An empty creator is refused when it is set, not later when a task is wanted.
    EXPECT_THROW(manager.SetTask(0, {}), std::invalid_argument);
    TCustomProperties options;
    std::unique_ptr<TCustomTask> task = manager.GetTask(0)(&options);
    // The converter writes items one by one; the whole-file road is refused.
    EXPECT_THROW(task->Convert("a.ost", "b.pst", nullptr), std::logic_error);
}

}  // namespace

namespace {

TEST(RegisterTarvelConverter, InstallsTaskWriterAndConverterClass)
{
    ConverterManager().Clear();
    QStringList destinations;
    // Notes the destination and then throws a code that Execute passes on, so the run stops right
    // at the writer. It refers to the local list and must not be called after this test.
    RegisterTarvelConverter([&destinations](const QString& destination) -> std::unique_ptr<IPSTWriter> {
        destinations.append(destination);
        throw EOleSysError("refused", rdo::E_FAIL);
    });
    EXPECT_TRUE(ConverterManager().GetTask(0));
    EXPECT_THROW(RegisterTarvelConverter({}), std::invalid_argument);
    ensureApplication();
    // The registered converter writes through the factory it was given.
    ConvertRun run("aranetic_multiple_to_cc.pst");
    // Only the options of the run are used; the converter under test comes from the registration.
    std::unique_ptr<TCustomConverter> converter = ConverterClass()(&run.options);
    ASSERT_NE(dynamic_cast<TTarvelConverter*>(converter.get()), nullptr);
    EXPECT_THROW(converter->Execute(), EOleSysError);
    // Comparing the whole list also shows that the factory was asked exactly once.
    EXPECT_EQ(destinations, QStringList{run.options.Destination()});
    ConverterManager().Clear();
}

}  // namespace
