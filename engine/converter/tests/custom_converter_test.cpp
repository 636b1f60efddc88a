/*
 * Drives the converter, its tasks, the task controller and the converter manager with fakes that
 * write short texts in place of real output. SourceRun prepares sources, options and a captured
 * log; FakeConverter hands out FakeTask objects, which look up their answer by source name in a
 * shared Recorder and note every call there. A typical test adjusts options and answers, calls
 * Execute, and then compares the recorded calls, the log lines and the files on disk. Options that
 * a converter reads while being constructed have to be set before it is made, which is why some
 * tests build a second one.
 */
#include "engine/converter/custom_converter.h"

#include "engine/converter/custom_task_controller.h"
#include "engine/converter/error_report.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

using options::TCustomProperties;
using options::TLogInfo;

using namespace engine;

namespace {

using testing_support::qpath;

// Creates missing parent folders and replaces earlier content. The ASSERT leaves only this helper,
// not the calling test, so a failed open is recorded as a failure while the test carries on.
void writeFile(const QString& name, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An absent file gives the text "<missing>", so that a comparison tells it apart from an empty
// one.
QByteArray readFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What the fake task did, and what it is to answer per source base name:
// "ok" (the default) writes the destination, "skip" and "cancel" answer so,
// "throw" raises.
struct Recorder {
    QHash<QString, QString> actions;
    // One entry per Convert call, as source base name and destination file name: "a>a.out".
    QStringList calls;
    int limitReached = 0;
};

// Keeps only a reference to the Recorder, which therefore has to outlive the task. Results stay
// readable there after the converter has dropped its tasks.
class FakeTask final : public TCustomTask {
public:
    FakeTask(TCustomProperties* properties, Recorder& recorder) : TCustomTask(properties), m_recorder(recorder) {}

    TConvertResult Convert(const QString& Source, const QString& Dest, foundation::PCustomInfo) override
    {
        const QString name = QFileInfo(Source).completeBaseName();
        // Noted before the answer is chosen, so calls that throw, skip or cancel are listed too.
        m_recorder.calls.append(name + u'>' + QFileInfo(Dest).fileName());
        const QString action = m_recorder.actions.value(name, QStringLiteral("ok"));
        if (action == "throw")
            throw std::runtime_error("broken " + name.toStdString());
        if (action == "skip")
            return TConvertResult::crSkip;
        if (action == "cancel")
            return TConvertResult::crCancel;
        writeFile(Dest, "new " + name.toUtf8());
        return TConvertResult::crOK;
    }

private:
    Recorder& m_recorder;
};

class FakeConverter final : public TCustomConverter {
public:
    FakeConverter(TCustomProperties* properties, Recorder& recorder, bool logConvertType = false)
        : TCustomConverter(properties, logConvertType), m_recorder(recorder)
    {
    }
    TCustomTaskClass GetTask() const override
    {
        // The factory captures this converter to reach its Recorder, so it may not be used after
        // the converter is gone.
        return [this](TCustomProperties* p) { return std::make_unique<FakeTask>(p, m_recorder); };
    }
    void LimitReached() override { ++m_recorder.limitReached; }

private:
    Recorder& m_recorder;
};

// Sources in/<name>.src, outputs in out/ with the extension "out".
struct SourceRun {
    // Fills the source list in the order of the names, which is the order the tests expect in the
    // recorded calls. The log handler captures this object's address, so a SourceRun must stay
    // where it was built.
    explicit SourceRun(const QStringList& names)
    {
        options.DefaultExt = QStringLiteral("out");
        // The empty name leaves a path ending in a slash, so the destination is a folder and each
        // source gets a file of its own in it.
        options.SetDestination(out(QString()));
        for (const QString& name : names) {
            writeFile(in(name), "source " + name.toUtf8());
            options.List().Add(in(name));
        }
        options.OnLog = [this](TCustomProperties&, TLogInfo info, const QString& file, const QString& msg) {
            // Lines read "level|file name|message", for example "2|a.src|operation completed
            // successfully"; 0 is an error, 1 a message, 2 a success and 3 a warning. File name
            // and message go in through one arg call, so a percent sign followed by a digit in the
            // name is not taken for a placeholder.
            log.append(QStringLiteral("%1|%2|%3").arg(int(info)).arg(QFileInfo(file).fileName(), msg));
        };
    }
    QString in(const QString& name) const { return qpath(dir / "in") + u'/' + name + QStringLiteral(".src"); }
    QString out(const QString& file) const { return qpath(dir / "out") + u'/' + file; }
    QStringList logOf(TLogInfo info) const
    {
        // Anchored at the start and closed by the escaped bar, so that only the level field can
        // match and not a digit further on.
        return log.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(int(info))));
    }

    testing_support::TempDir dir;
    TCustomProperties options;
    Recorder recorder;
    // Takes the address of options and a reference to recorder, so both must stay declared above
    // it. It is constructed before the constructor body runs and thus before any option is set.
    FakeConverter converter{&options, recorder};
    QStringList log;
};

}  // namespace

TEST(CustomConverter, LimitCountStopsTheRunOnce)
{
    SourceRun run({"a", "b", "c", "d", "e"});
    run.options.setProperty("LimitCount", 2);
    // Reaching the limit is not a failure: with five sources and a limit of 2, the run stops after
    // b and still returns true.
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_EQ(run.recorder.calls, QStringList({"a>a.out", "b>b.out"}));
    EXPECT_EQ(run.recorder.limitReached, 1);
    EXPECT_EQ(run.converter.ConvertedCount(), 2);
    EXPECT_EQ(run.logOf(TLogInfo::liSuccess),
              QStringList({"2|a.src|operation completed successfully", "2|b.src|operation completed successfully"}));
}

TEST(CustomConverter, OnlyACommandLineConverterLogsItsConvertTypeFirst)
{
    for (const bool commandLine : {false, true}) {
        SourceRun run({"a"});
        // The converter inside SourceRun was made with logConvertType off, so each case needs one
        // of its own on the same options.
        FakeConverter converter(&run.options, run.recorder, commandLine);
        converter.Execute();
        const QStringList messages = run.logOf(TLogInfo::liMessage).filter(QStringLiteral("Convert to: "));
        EXPECT_EQ(messages.size(), commandLine ? 1 : 0) << commandLine;
        if (commandLine) {
            // Asking for value(0) gives an empty string when the log has no lines, which makes the
            // check fail instead of reading past the end.
            EXPECT_EQ(run.log.value(0).section(u'|', 0, 0), QString::number(int(TLogInfo::liMessage)));
        }
    }
}

// What the making of the list noted (an archive's links passed over) is
// a note of the run, told once.
TEST(CustomConverter, TheSourceListsNotesAreLoggedOnce)
{
    SourceRun run({"a"});
    run.options.List().AddNote(QStringLiteral("/x/links.tar"), QStringLiteral("4 links not unpacked (a, b, c, d)"));
    EXPECT_TRUE(run.converter.Execute());
    // The second run uses the same list, so a note that was kept after being logged would show up
    // twice below.
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_EQ(run.logOf(TLogInfo::liMessage),
              QStringList{QStringLiteral("1|links.tar|4 links not unpacked (a, b, c, d)")});
}

TEST(CustomConverter, FailedSourcesAreLoggedAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        QHash<QString, QString> actions;
        QStringList calls;
        bool result;
        int converted;
        QStringList errors;
    };
    // A throw or a skip costs only its own source: with b failing, a and c still count, which
    // gives 2. A cancel ends the run, so c is never called and only a counts. Neither skip nor
    // cancel leaves an error line.
    const Case cases[] = {
        {"raising source in the middle",
         {{"b", "throw"}},
         {"a>a.out", "b>b.out", "c>c.out"},
         true,
         2,
         {"0|b.src|broken b"}},
        // The result is that of the last source processed.
        {"raising last source", {{"c", "throw"}}, {"a>a.out", "b>b.out", "c>c.out"}, false, 2, {"0|c.src|broken c"}},
        {"skipped source", {{"b", "skip"}}, {"a>a.out", "b>b.out", "c>c.out"}, true, 2, {}},
        {"cancelled source", {{"b", "cancel"}}, {"a>a.out", "b>b.out"}, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceRun run({"a", "b", "c"});
        run.recorder.actions = c.actions;
        EXPECT_EQ(run.converter.Execute(), c.result);
        EXPECT_EQ(run.recorder.calls, c.calls);
        EXPECT_EQ(run.converter.ConvertedCount(), c.converted);
        EXPECT_EQ(run.logOf(TLogInfo::liError), c.errors);
    }
}

TEST(CustomConverter, ExistingDestinationFollowsTheCheckFileMode)
{
    using Mode = TCustomProperties::TCheckFileMode;
    struct Case {
        const char* name;
        Mode mode;
        // Empty means that no controller is attached to the converter at all, which is a different
        // case from any forced policy.
        std::optional<TForceFileOpearation> controller;
        QStringList calls;
        bool result;
        QByteArray existingAfter;  // a.out, which existed before the run
    };
    // Two renaming schemes meet here. The converter's own mode numbers from 000 after a space,
    // giving "a (000).out", while the controller's policy gives "a(1).out"; both leave the old
    // file untouched. Cancel stops before the first task, so b is not converted either, whereas
    // skip passes over a alone. Asking with no controller to answer ends in an overwrite.
    const Case cases[] = {
        {"skip", Mode::cfmSkip, {}, {"b>b.out"}, true, "old"},
        {"cancel", Mode::cfmCancel, {}, {}, false, "old"},
        {"overwrite", Mode::cfmOverwrite, {}, {"a>a.out", "b>b.out"}, true, "new a"},
        {"rename", Mode::cfmRename, {}, {"a>a (000).out", "b>b.out"}, true, "old"},
        {"ask without controller", Mode::cfmAsk, {}, {"a>a.out", "b>b.out"}, true, "new a"},
        {"ask, policy skip", Mode::cfmAsk, TForceFileOpearation::ffoSkip, {"b>b.out"}, true, "old"},
        {"ask, policy rename", Mode::cfmAsk, TForceFileOpearation::ffoRename, {"a>a(1).out", "b>b.out"}, true, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceRun run({"a", "b"});
        writeFile(run.out("a.out"), "old");
        run.options.setProperty("CheckFileMode", int(c.mode));
        TCustomTaskController controller(&run.converter);
        if (c.controller) {
            // The forced policy answers the question about the existing file, so no user is
            // needed.
            controller.SetForce(*c.controller);
            run.converter.setController(&controller);
        }
        EXPECT_EQ(run.converter.Execute(), c.result);
        EXPECT_EQ(run.recorder.calls, c.calls);
        EXPECT_EQ(readFile(run.out("a.out")), c.existingAfter);
    }
}

TEST(CustomConverter, ConvertingASourceToItself)
{
    struct Case {
        const char* name;
        TCustomProperties::TPropertyOptions extra;
        QStringList calls;
        QStringList errors;
    };
    using O = TCustomProperties;
    const Case cases[] = {
        {"refused", {}, {}, {"0||a.src Can not convert file to itself"}},
        {"renamed", O::potAutoRenameIfExists, {"a>a (000).src"}, {}},
        // Allowed by the converter, but the destination is still a source.
        {"allowed, then refused",
         O::potCanConvertToItself,
         {},
         {"0||a.src Can not convert file to itself Please, select a new destination folder"}},
        {"allowed and renamed",
         O::TPropertyOptions(O::potCanConvertToItself | O::potAutoRenameIfExists),
         {"a>a (000).src"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceRun run({"a"});
        // Source extension and destination are both those of the source, so the output path equals
        // the input path.
        run.options.DefaultExt = QStringLiteral("src");
        run.options.SetDestination(run.in("a"));
        run.options.SetPropertyOptions(run.options.PropertyOptions() | c.extra);
        // Overwriting is allowed here, so a refusal can only come from the self-conversion checks
        // and not from the check for an existing file.
        run.options.setProperty("CheckFileMode", int(TCustomProperties::cfmOverwrite));
        TCustomTaskController controller(&run.converter);
        run.converter.setController(&controller);
        EXPECT_EQ(run.converter.Execute(), c.errors.isEmpty());
        EXPECT_EQ(run.recorder.calls, c.calls);
        QStringList errors = run.logOf(TLogInfo::liError);
        for (QString& line : errors)
            line.replace(run.in("a"), QStringLiteral("a.src"));
        EXPECT_EQ(errors, c.errors);
        // Whatever the options, the source keeps its content: it is either refused or converted
        // under a new name.
        EXPECT_EQ(readFile(run.in("a")), "source a");
    }
}

TEST(CustomConverter, CancelFromTheProgressHandlerIsNoSuccess)
{
    SourceRun run({"a", "b", "c"});
    QList<int> seen;
    run.converter.OnProgress = [&seen](TCustomConverter&, int index, int count, bool& cancel) {
        // Packs both arguments into one number: index 0 of 3 gives 3 and index 1 of 3 gives 13.
        // Index 2 would add 23, so its absence shows that the run stopped.
        seen.append(index * 10 + count);
        cancel = index == 1;
    };
    EXPECT_FALSE(run.converter.Execute());
    EXPECT_EQ(seen, QList<int>({3, 13}));
    // The handler is asked before the task starts, so cancelling at index 1 keeps b from being
    // converted at all.
    EXPECT_EQ(run.recorder.calls, QStringList{"a>a.out"});
    EXPECT_EQ(run.logOf(TLogInfo::liWarning), QStringList{"3|b.src|operation cancelled"});
}

TEST(CustomConverter, DebugAccessViolationIsReportedAndLeavesTheRun)
{
    SourceRun run({"a", "b"});
    run.options.setProperty("DoAccessViolation", true);
    // The report lines are shared by the whole process, so they are emptied before the run and
    // again after it to keep tests independent.
    ErrorReportLines().clear();
    try {
        run.converter.Execute();
        ADD_FAILURE() << "Execute returned";
    } catch (const std::exception& e) {
        // Unlike an exception from a task, which is logged while the run goes on, this one has to
        // leave Execute after it has been logged and added to the report.
        EXPECT_STREQ(e.what(), "Debug AV");
    }
    EXPECT_TRUE(run.recorder.calls.isEmpty());
    // The error is raised before any task is called, when the source is known and the destination
    // is still blank.
    EXPECT_EQ(ErrorReportLines(), QStringList({"Source = " + run.in("a"), "Destination = "}));
    ASSERT_EQ(run.logOf(TLogInfo::liError).size(), 1);
    EXPECT_TRUE(run.logOf(TLogInfo::liError)[0].endsWith("|Debug AV"));
    ErrorReportLines().clear();
}

TEST(CustomConverter, CombinedRunLogsOneCompletion)
{
    SourceRun run({"a", "b", "c"});
    run.recorder.actions = {{"b", "throw"}};
    // The destination is a file instead of a folder, so all three sources are sent to the same
    // output.
    run.options.SetDestination(run.out("all.out"));
    run.options.SetCombineFiles(true);
    QStringList completed;
    run.converter.OnComplete = [&completed](TCustomConverter&, const QString& file) {
        completed.append(QFileInfo(file).fileName());
    };
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_EQ(run.recorder.calls, QStringList({"a>all.out", "b>all.out", "c>all.out"}));
    EXPECT_EQ(run.logOf(TLogInfo::liSuccess), QStringList{"2|all.out|combine complete"});
    // OnComplete fires for each source, the failing b included, and names the combined file each
    // time. ConvertedCount leaves b out and gives 2, and the success line appears once for the
    // whole run.
    EXPECT_EQ(completed, QStringList({"all.out", "all.out", "all.out"}));
    EXPECT_EQ(run.converter.ConvertedCount(), 2);
}

TEST(CustomConverter, EveryOutputGetsItsSourcesTimes)
{
    SourceRun run({"a", "b"});
    run.options.setProperty("CopyDateStamps", true);
    // Two different times, so that giving every output the stamp of one source would fail. They
    // are in UTC, which keeps the comparison independent of the machine's time zone.
    const QDateTime stamps[] = {QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC),
                                QDateTime(QDate(2011, 12, 13), QTime(14, 15, 16), Qt::UTC)};
    const char* names[] = {"a", "b"};
    for (int i = 0; i < 2; ++i) {
        QFile source(run.in(names[i]));
        // Setting a file time needs an open file, and ReadWrite opens it without cutting off the
        // content.
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.setFileTime(stamps[i], QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_EQ(QFileInfo(run.out("a.out")).lastModified().toUTC(), stamps[0]);
    EXPECT_EQ(QFileInfo(run.out("b.out")).lastModified().toUTC(), stamps[1]);
}

TEST(CustomConverter, NoTaskClassConvertsNothing)
{
    TCustomProperties options;
    // The base class is used directly, with no GetTask override to supply tasks; Execute answers
    // false and does not throw.
    TCustomConverter converter(&options);
    EXPECT_FALSE(converter.Execute());
}

TEST(CustomTask, ProgressIsRescaledToTheWholeTask)
{
    struct Case {
        int steps, step, percent, expected;
    };
    // The expected value is ((step - 1) * 100 + percent) / steps. Step 2 of 2 at 50 gives (100 +
    // 50) / 2 = 75, and step 3 of 2 at 100 gives 150, which is cut to 100.
    const Case cases[] = {
        {1, 1, 40, 40},   {2, 1, 50, 25},   {2, 2, 50, 75},
        {2, 2, 100, 100}, {2, 3, 100, 100},  // past the last step: clamped
        {4, 1, 0, 0},     {1, 1, -1, -1},    // a negative value passes unchanged
    };
    SourceRun run({"a"});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " " << c.step << " " << c.percent);
        FakeTask task(&run.options, run.recorder);
        task.ProgressSteps = c.steps;
        task.setProgressStep(c.step);
        // A start value that no case expects, so a handler that is never called makes the check
        // fail; -1 would not do, as it is a valid result.
        int seen = -100;
        task.OnProgress = [&seen](TCustomTask&, int percent, bool&) { seen = percent; };
        bool cancel = false;
        task.DoProgress(c.percent, cancel);
        EXPECT_EQ(seen, c.expected);
    }
    FakeTask task(&run.options, run.recorder);
    // Starts as true to prove that DoProgress writes the variable and does not merely leave it
    // alone.
    bool cancel = true;
    task.DoProgress(10, cancel);  // without a handler the task's own flag answers
    EXPECT_FALSE(cancel);
    task.OnProgress = [](TCustomTask&, int, bool& c) { c = true; };
    task.DoProgress(10, cancel);
    // A cancel set by the handler is remembered by the task itself, beyond the call that reported
    // it.
    EXPECT_TRUE(task.IsCanceled());
}

TEST(CustomTask, UniqueDestinationIgnoresLetterCase)
{
    SourceRun run({"a"});
    FakeTask task(&run.options, run.recorder);
    task.Destinations() = QStringList({"/o/a.pdf", "/o/A (1).pdf", "/o/b"});
    EXPECT_EQ(task.GetUniDestination("/o/c.pdf"), "/o/c.pdf");
    // "A.PDF" clashes with "a.pdf", and number 1 is taken by "A (1).pdf" once case is ignored, so
    // 2 is next. The requested spelling of name and extension is kept.
    EXPECT_EQ(task.GetUniDestination("/o/A.PDF"), "/o/A (2).PDF");
    // Without an extension the number goes at the very end.
    EXPECT_EQ(task.GetUniDestination("/o/b"), "/o/b (1)");
}

TEST(CustomTask, TaskDialogAnswersCancelOnlyForTheCancelButton)
{
    class DialogController final : public TCustomTaskController {
    public:
        DialogController() : TCustomTaskController(nullptr) {}
        void CustomEvent(TCustomTask*, int type, void* data, TConvertResult& result) override
        {
            // The cast holds only because ShowMessage passes this type as its data; another kind
            // of event sent to this controller would need a check of the type first.
            auto& dialog = *static_cast<TGUITaskDialogData*>(data);
            seen = QStringLiteral("%1 %2 %3 %4")
                       .arg(type)
                       .arg(QString::fromLatin1(dialog.ID), dialog.Config->Content, dialog.Config->VerificationText);
            dialog.Button = button;
            // Deliberately the same for every button: the answers below still differ, so
            // ShowMessage derives them from the button and not from this result.
            result = TConvertResult::crOK;
        }
        QString seen;
        int button = 0;
    };
    SourceRun run({"a"});
    FakeTask task(&run.options, run.recorder);
    // With no controller there is nobody to ask, and the message counts as a skip.
    EXPECT_EQ(task.ShowMessage("id", "Broken", TMsgDlgType::mtError), TConvertResult::crSkip);
    DialogController controller;
    task.SetController(&controller);
    const std::pair<int, TConvertResult> answers[] = {{kTaskDialogIdCancel, TConvertResult::crCancel},
                                                      {kTaskDialogIdOK, TConvertResult::crSkip},
                                                      {0, TConvertResult::crSkip}};
    for (const auto& [button, expected] : answers) {
        controller.button = button;
        EXPECT_EQ(task.ShowMessage("id", "Broken", TMsgDlgType::mtError), expected);
    }
    EXPECT_EQ(controller.seen, "10 id Broken Do not stop on this error");
}

TEST(ConverterManager, RegistersTasksByNumberAndCombinesByText)
{
    TConverterManager manager;
    // Returns no task, which is enough here because the tests only ask whether a factory is
    // registered and never call it.
    const TCustomTaskClass first = [](TCustomProperties*) { return nullptr; };
    // The second argument is added to each number: 1 and 3 become 101 and 103, while 102 and the
    // bare 1 stay free.
    manager.RegisterTask({1, 3}, 100, first);
    EXPECT_TRUE(manager.GetTask(101));
    EXPECT_TRUE(manager.GetTask(103));
    EXPECT_FALSE(manager.GetTask(102));
    EXPECT_FALSE(manager.GetTask(1));
    // 3 + 100 is 103 again, and a number already in use is refused with an exception.
    EXPECT_THROW(manager.RegisterTask({3}, 100, first), std::invalid_argument);
    // Takes the numbers as they are, with no offset, and accepts 101 although it is already
    // registered.
    manager.RegisterTaskForce({101, 7}, first);
    EXPECT_TRUE(manager.GetTask(7));
    manager.Clear();
    EXPECT_FALSE(manager.GetTask(101));

    manager.RegisterCombine("pdf", [](TCustomTask&, const QString&) { return TConvertResult::crSkip; });
    // The text is the key, so a second registration under it throws and the first one stays
    // available.
    EXPECT_THROW(manager.RegisterCombine("pdf", {}), std::invalid_argument);
    EXPECT_TRUE(manager.GetCombine("pdf"));
    EXPECT_FALSE(manager.GetCombine("tiff"));
}

TEST(CustomConverter, ProcessedSourcesGoToTheirFolders)
{
    SourceRun run({"a", "b", "c"});
    run.recorder.actions = {{"b", "throw"}};
    const QString good = qpath(run.dir / "good");
    const QString bad = qpath(run.dir / "bad");
    run.options.ProcessedFiles()->FSuccessFolder = good;
    run.options.ProcessedFiles()->FErrorFolder = bad;
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_EQ(QDir(good).entryList(QDir::Files), QStringList({"a.src", "c.src"}));
    EXPECT_EQ(QDir(bad).entryList(QDir::Files), QStringList{"b.src"});
    // The source has been moved and not copied, so nothing is left at its old path.
    EXPECT_FALSE(QFileInfo::exists(run.in("a")));
}

TEST(CustomConverter, PackedOutputsLeaveOnlyTheArchive)
{
    SourceRun run({"a", "b"});
    run.options.setProperty("PackAfterConvert", true);
    run.options.SetPackFileName(QStringLiteral("all.zip"));
    // The outputs are collected by a converter made for packing options.
    FakeConverter converter(&run.options, run.recorder);
    EXPECT_TRUE(converter.Execute());
    // The single outputs a.out and b.out have been removed once they were packed.
    EXPECT_EQ(QDir(run.out(QString())).entryList(QDir::Files), QStringList{"all.zip"});
    // Stops the test on a null list, since the next line dereferences it.
    ASSERT_TRUE(converter.Destinations());
    EXPECT_TRUE(converter.Destinations()->isEmpty());
}

namespace {

class CountingNotify final : public TConverterNotify {
public:
    // Observers are created by the registered factory and leave no result of their own, so they
    // write into a list owned by the test, which must outlive them.
    explicit CountingNotify(QStringList& seen) : m_seen(seen) {}
    void ConvertComplete(TCustomConverter&, TCustomTask&, const QString& SourceFile, TConvertResult Res) override
    {
        m_seen.append(QStringLiteral("done %1 %2").arg(QFileInfo(SourceFile).fileName()).arg(int(Res)));
    }
    void LogMessage(TCustomProperties&, TLogInfo Info, const QString&, const QString& Msg) override
    {
        // Debug lines are left out so that the exact comparison in the test depends only on the
        // lines it is about.
        if (Info != TLogInfo::liDebug)
            m_seen.append(QStringLiteral("log %1 %2").arg(int(Info)).arg(Msg));
    }

private:
    QStringList& m_seen;
};

}  // namespace

TEST(CustomConverter, ObserversSeeResultsAndLogLinesBesideTheLogHandler)
{
    QStringList seen;
    // The registry is shared by all converters in the process. It is cleared first to drop
    // leftovers, and again later because the factory refers to a local list.
    ClearNotifyClasses();
    RegisterNotify([&seen] { return std::make_unique<CountingNotify>(seen); });
    SourceRun run({"a"});
    run.options.IndexFile()->FFileName = QStringLiteral("index.xml");
    {
        // The inner scope destroys this converter before the checks, so the AddLog further down
        // runs without its observers.
        FakeConverter converter(&run.options, run.recorder);
        EXPECT_TRUE(converter.Execute());
    }
    ClearNotifyClasses();
    // The order matters: the result of the source is reported before its success line is logged.
    EXPECT_EQ(seen, QStringList({"done a.src 0", "log 2 operation completed successfully"}));
    // The handler that was there before got the line too, and has it back.
    EXPECT_EQ(run.logOf(TLogInfo::liSuccess), QStringList{"2|a.src|operation completed successfully"});
    run.options.AddLog(TLogInfo::liWarning, QString(), QStringLiteral("after"));
    EXPECT_EQ(run.logOf(TLogInfo::liWarning), QStringList{"3||after"});
    // Still two entries, so the warning logged after the converter was gone reached only the
    // original handler.
    EXPECT_EQ(seen.size(), 2);
}
