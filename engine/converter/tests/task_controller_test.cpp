/*
 * Checks what the task controllers answer when a destination already exists, a file is not found
 * or a message comes up. TCustomTaskController answers from a fixed policy; TGUITaskController
 * asks through dialogs, remembers answers given "to all" and passes messages on to a
 * TGUIObjectManager. Scripted dialogs and fixed-answer objects take the place of windows. Name and
 * result are passed by reference and changed in place, so the tests preset the result to tell an
 * answer from an untouched value.
 */
#include "engine/converter/custom_converter.h"
#include "engine/converter/custom_task_controller.h"
#include "engine/converter/gui_object_manager.h"
#include "engine/converter/gui_task_controller.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>

using options::TCustomProperties;
using options::TLogInfo;

using namespace engine;

namespace {

// Creates the file with one byte, or cuts an existing one down to that. The stream is a temporary,
// so the file is closed when the statement ends. The folder must already exist.
void touch(const std::filesystem::path& file)
{
    std::ofstream(file) << "x";
}

using testing_support::qpath;

// Adds nothing to its base: the tests need a converter only as the link between a controller and
// the log of the options.
class NoTaskConverter final : public TCustomConverter {
public:
    using TCustomConverter::TCustomConverter;
};

// Collects log lines as "level|file|message", for example "1|a.doc|text". The handler captures
// this object, so it has to stay where it was built.
struct LoggedOptions {
    LoggedOptions()
    {
        options.OnLog = [this](TCustomProperties&, TLogInfo info, const QString& file, const QString& msg) {
            lines.append(QStringLiteral("%1|%2|%3").arg(int(info)).arg(file, msg));
        };
    }
    TCustomProperties options;
    // Takes the address of options, so it must be declared after them; it is then also destroyed
    // first.
    NoTaskConverter converter{&options};
    QStringList lines;
};

}  // namespace

TEST(NumberedFileName, CountsOnFromTheNumberInBracketsAndSkipsTakenFiles)
{
    const testing_support::TempDir dir;
    touch(dir / "taken.pdf");
    touch(dir / "taken(1).pdf");
    touch(dir / "three(4).pdf");
    // Takes a candidate name with a folder, to show that only files block a number.
    QDir().mkpath(qpath(dir / "folder(1).pdf"));
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"report.pdf", "report(1).pdf"},
        {"taken.pdf", "taken(2).pdf"},      // report(1) exists: the next number
        {"three(3).pdf", "three(5).pdf"},   // (4) is taken
        {"zero(0).pdf", "zero(0)(1).pdf"},  // 0 is no number to count on from
        {"folder.pdf", "folder(1).pdf"},    // a folder of that name does not count
        {"plain", "plain(1)"},
        {"b (2).pdf", "b (3).pdf"},
        {"a.tar.gz", "a.tar(1).gz"},  // the extension is the last one only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name asked for need not exist: "report.pdf" is not there and still gets "(1)". The
        // function always moves on to a numbered name, so a caller asks for one only when the
        // plain name cannot be used.
        EXPECT_EQ(NumberedFileName(qpath(dir / c.name)), qpath(dir / c.expected));
    }
}

TEST(CustomTaskController, AnswersExistingDestinationsFromThePolicy)
{
    const testing_support::TempDir dir;
    touch(dir / "report.pdf");
    // With the first numbered name taken as well, renaming has to go on to "(2)".
    touch(dir / "report(1).pdf");
    struct Case {
        TForceFileOpearation force;
        TConvertResult expected;
        const char* name;
    };
    // Without a policy the plain controller has nobody to ask and lets the file be overwritten,
    // the same as under ffoOverwrite.
    const Case cases[] = {
        {TForceFileOpearation::ffoNone, TConvertResult::crOK, "report.pdf"},
        {TForceFileOpearation::ffoOverwrite, TConvertResult::crOK, "report.pdf"},
        {TForceFileOpearation::ffoSkip, TConvertResult::crSkip, "report.pdf"},
        {TForceFileOpearation::ffoRename, TConvertResult::crOK, "report(2).pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.force));
        TCustomTaskController controller(nullptr);
        controller.SetForce(c.force);
        // Renaming writes the new path back into this variable. The other policies must leave it
        // as it is.
        QString name = qpath(dir / "report.pdf");
        // No case expects crCancel, so a result left untouched would fail.
        TConvertResult result = TConvertResult::crCancel;
        controller.AskOverwrite(nullptr, name, result);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(name, qpath(dir / c.name));
    }
    TCustomTaskController controller(nullptr);
    QString name = qpath(dir / "gone.pdf");
    // Preset to crOK, so the cancel has to come from the controller.
    TConvertResult result = TConvertResult::crOK;
    controller.FileNotFound(nullptr, name, result);
    EXPECT_EQ(result, TConvertResult::crCancel);
}

TEST(CustomTaskController, LogsMessagesFlattened)
{
    struct Case {
        TMsgDlgType type;
        TConvertResult expected;
        const char* line;
    };
    const Case cases[] = {
        {TMsgDlgType::mtInformation, TConvertResult::crSkip, "1|a.doc|one two three four"},
        {TMsgDlgType::mtWarning, TConvertResult::crSkip, "1|a.doc|one two three four"},
        // An error is logged as one and leaves the caller's answer alone.
        {TMsgDlgType::mtError, TConvertResult::crRetry, "0|a.doc|one two three four"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        LoggedOptions run;
        TCustomTaskController controller(&run.converter);
        // Holds all three kinds of line break. Each becomes one space, and "\r\n" counts as a
        // single break, so there is no double space after "one".
        TGUIMessageData data{QStringLiteral("a.doc"), QStringLiteral("one\r\ntwo\nthree\rfour"), c.type};
        // Information and warning replace this value with crSkip; for an error it must still be
        // there afterwards.
        TConvertResult result = TConvertResult::crRetry;
        controller.CustomEvent(nullptr, kGUIMessageEvent, &data, result);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(run.lines, QStringList{c.line});
    }
    LoggedOptions run;
    TCustomTaskController controller(&run.converter);
    TConvertResult result = TConvertResult::crOK;
    // An event that is not a message passes through without a log line or a change of the answer,
    // and its data may be null.
    controller.CustomEvent(nullptr, kGUITaskDialogEvent, nullptr, result);
    EXPECT_EQ(result, TConvertResult::crOK);
    EXPECT_TRUE(run.lines.isEmpty());
}

namespace {

using Answer = ITaskControllerDialogs::TOverwriteAnswer;

// Gives the prepared answers in order and keeps each text, so the number of texts is the number of
// dialogs shown.
class ScriptedDialogs final : public ITaskControllerDialogs {
public:
    explicit ScriptedDialogs(QList<Answer> answers) : m_answers(std::move(answers)) {}
    TOverwriteAnswer AskOverwrite(const QString& Text) override
    {
        texts.append(Text);
        // Once the answers run out, a dialog behaves as if it had been closed, so a question too
        // many shows up as crRetry.
        return m_answers.isEmpty() ? Answer::Closed : m_answers.takeFirst();
    }
    TNotFoundAnswer FileNotFound(const QString& Text) override
    {
        texts.append(Text);
        return notFound;
    }
    QStringList texts;
    // The same answer is given to every question until the test changes it.
    TNotFoundAnswer notFound = TNotFoundAnswer::Closed;

private:
    QList<Answer> m_answers;
};

}  // namespace

TEST(GUITaskController, RemembersToAllAnswersAndRenames)
{
    const testing_support::TempDir dir;
    touch(dir / "a.pdf");
    const QString a = qpath(dir / "a.pdf");
    struct Case {
        const char* name;
        QList<Answer> answers;
        TForceFileOpearation force;
        // Answers to four questions in a row, and how many dialogs were shown.
        QList<TConvertResult> expected;
        int dialogs;
        bool renamed;
    };
    using R = TConvertResult;
    // In "yes then no" no answer is remembered, so all four questions open a dialog, and closing
    // the last one gives crRetry. In "forced skip still asks" the one scripted Yes is used up
    // first, and the other three dialogs count as closed.
    const Case cases[] = {
        {"no to all",
         {Answer::NoToAll},
         TForceFileOpearation::ffoNone,
         {R::crSkip, R::crSkip, R::crSkip, R::crSkip},
         1,
         false},
        {"yes to all",
         {Answer::YesToAll},
         TForceFileOpearation::ffoNone,
         {R::crOK, R::crOK, R::crOK, R::crOK},
         1,
         false},
        {"yes then no",
         {Answer::Yes, Answer::No, Answer::Cancel, Answer::Closed},
         TForceFileOpearation::ffoNone,
         {R::crOK, R::crSkip, R::crCancel, R::crRetry},
         4,
         false},
        // A later answer without "to all" ends the repeating.
        {"yes, then no to all",
         {Answer::Yes, Answer::NoToAll},
         TForceFileOpearation::ffoNone,
         {R::crOK, R::crSkip, R::crSkip, R::crSkip},
         2,
         false},
        {"auto rename",
         {Answer::AutoRename},
         TForceFileOpearation::ffoNone,
         {R::crOK, R::crOK, R::crOK, R::crOK},
         1,
         true},
        {"forced overwrite", {}, TForceFileOpearation::ffoOverwrite, {R::crOK, R::crOK, R::crOK, R::crOK}, 0, false},
        {"forced rename", {}, TForceFileOpearation::ffoRename, {R::crOK, R::crOK, R::crOK, R::crOK}, 0, true},
        {"forced skip still asks",
         {Answer::Yes},
         TForceFileOpearation::ffoSkip,
         {R::crOK, R::crRetry, R::crRetry, R::crRetry},
         4,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dialogs and controller are made anew for each case, as a remembered answer would
        // otherwise carry over into the next.
        ScriptedDialogs dialogs(c.answers);
        TGUIObjectManager manager;
        TGUITaskController controller(nullptr, &dialogs, manager);
        controller.SetForce(c.force);
        for (const R expected : c.expected) {
            // Set back for every question because renaming changes it. "a(1).pdf" is never
            // created, so all four renames arrive at that same name.
            QString name = a;
            R result = R::crRetry;
            controller.AskOverwrite(nullptr, name, result);
            EXPECT_EQ(result, expected);
            EXPECT_EQ(name, c.renamed ? qpath(dir / "a(1).pdf") : a);
        }
        EXPECT_EQ(dialogs.texts.size(), c.dialogs);
    }
}

TEST(GUITaskController, AsksWithTheFileNameAndAnswersCancelWithoutDialogs)
{
    ScriptedDialogs dialogs({Answer::Yes});
    TGUIObjectManager manager;
    TGUITaskController controller(nullptr, &dialogs, manager);
    // The test does not create this file: the controller asks about the name it is given, and
    // finding out that the file exists is up to the caller.
    QString name = QStringLiteral("/out/a.pdf");
    TConvertResult result = TConvertResult::crSkip;
    controller.AskOverwrite(nullptr, name, result);
    controller.FileNotFound(nullptr, name, result);
    EXPECT_EQ(dialogs.texts, QStringList({"File /out/a.pdf already exists/nOverwrite?", "File /out/a.pdf not found"}));

    struct Case {
        ITaskControllerDialogs::TNotFoundAnswer answer;
        TConvertResult expected;
    };
    const Case cases[] = {
        {ITaskControllerDialogs::TNotFoundAnswer::Cancel, TConvertResult::crCancel},
        {ITaskControllerDialogs::TNotFoundAnswer::Ignore, TConvertResult::crSkip},
        {ITaskControllerDialogs::TNotFoundAnswer::Closed, TConvertResult::crRetry},
    };
    for (const Case& c : cases) {
        // The controller keeps a pointer to the dialogs, so the new answer counts from its next
        // question on.
        dialogs.notFound = c.answer;
        TConvertResult answer = TConvertResult::crRetry;
        controller.FileNotFound(nullptr, name, answer);
        EXPECT_EQ(answer, c.expected);
    }

    // No display: nothing can be asked, so nothing is overwritten.
    TGUITaskController headless(nullptr, nullptr, manager);
    TConvertResult answer = TConvertResult::crOK;
    headless.AskOverwrite(nullptr, name, answer);
    EXPECT_EQ(answer, TConvertResult::crCancel);
    // Set back because the call before left crCancel here, which would hide a FileNotFound that
    // answers nothing.
    answer = TConvertResult::crOK;
    headless.FileNotFound(nullptr, name, answer);
    EXPECT_EQ(answer, TConvertResult::crCancel);
}

namespace {

// Returns a set number and notes the data pointer it was run with. The list belongs to the test
// and must outlive the object.
class FixedAnswer final : public IGUIObject {
public:
    FixedAnswer(int answer, QList<void*>* seen) : m_answer(answer), m_seen(seen) {}
    int Execute(TCustomTask*, void* Data) override
    {
        m_seen->append(Data);
        return m_answer;
    }

private:
    int m_answer;
    QList<void*>* m_seen;
};

}  // namespace

TEST(GUIObjectManager, RunsTheFirstRegistrationAndAnswersCancelWithoutOne)
{
    QList<void*> seen;
    TGUIObjectManager manager;
    // With nothing registered the manager returns 1, which the controller turns into crCancel.
    EXPECT_EQ(manager.ExecuteEvent(nullptr, 14, nullptr), 1);
    manager.RegisterGUI(14, [&seen] { return std::make_unique<FixedAnswer>(2, &seen); });
    // A second registration for the same event does not replace the first: the answer below is 2,
    // not 0.
    manager.RegisterGUI(14, [&seen] { return std::make_unique<FixedAnswer>(0, &seen); });
    int record = 0;
    EXPECT_EQ(manager.ExecuteEvent(nullptr, 14, &record), 2);
    EXPECT_EQ(manager.ExecuteEvent(nullptr, 15, &record), 1);
    // One entry means that one object ran, once, and that it received the caller's own pointer.
    EXPECT_EQ(seen, QList<void*>{&record});
}

TEST(GUITaskController, MessagesAreLoggedThenAnsweredByTheManager)
{
    QList<void*> seen;
    TGUIObjectManager manager;
    LoggedOptions run;
    // Has no dialogs, as messages do not use them: they go to the log and then to the manager.
    TGUITaskController controller(&run.converter, nullptr, manager);
    TGUIMessageData data{QString(), QStringLiteral("Disk\nfull"), TMsgDlgType::mtInformation};
    TConvertResult result = TConvertResult::crSkip;
    controller.CustomEvent(nullptr, kGUIMessageEvent, &data, result);
    // Nothing shows messages: logged, then cancelled.
    EXPECT_EQ(result, TConvertResult::crCancel);
    // The file name is empty, so nothing stands between the two bars; the line break has become a
    // space.
    EXPECT_EQ(run.lines, QStringList{"1||Disk full"});

    manager.RegisterGUI(kGUIMessageEvent, [&seen] { return std::make_unique<FixedAnswer>(0, &seen); });
    // The result still holds crCancel from the first call, so crOK can only come from the object's
    // 0.
    controller.CustomEvent(nullptr, kGUIMessageEvent, &data, result);
    EXPECT_EQ(result, TConvertResult::crOK);
    EXPECT_EQ(seen, QList<void*>{&data});
}
