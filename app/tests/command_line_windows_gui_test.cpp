// The command-line run with a display, as a person meets it: a key error and
// a missing key table are message boxes (the internal error with its mail
// link), and the "wizard" key opens the wizard on the command line's source.

#include "app/cmdline/command_line_run.h"
#include "app/startup/command_line_windows.h"
#include "app/startup/help_module.h"
#include "app/tests/gui_test_support.h"
#include "app/wizard/main_wizard_form.h"
#include "app/wizard/pages/source_ost_frame.h"
#include "engine/options/tarvel_properties.h"
#include "options/cmdline/converter_command_keys.h"
#include "testing/file_helpers.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace app;
using app_test::saveShot;
using app_test::whenModal;

namespace {

// Each test runs the command line in process and checks the result together with what appeared on
// screen. Program holds what a run needs and collects its error text, while answerBox or a polling
// timer acts as the user. These handlers have to be set up before run() is called, because they do
// their work while it is still executing. They write into the test's locals, which are compared
// once run() has returned.
struct Program {
    Program() : data(app_test::createProjectData(dir)) {}
    TCommandLineWindows windows(bool withWizard = true)
    {
        return ProgramCommandLineWindows(*data, help, links, withWizard);
    }
    TCommandLineResult run(const QStringList& args, options::TConverterCommandKeys* keys, bool withWizard = true)
    {
        // Collects what the run writes as error text. The two box tests expect it to stay empty,
        // so a message shown in a box must not be printed as well.
        QTextStream err(&errText);
        return RunCommandLine(QStringList{QStringLiteral("tarvel")} + args, keys, TConverterFactory{}, err,
                              windows(withWizard));
    }
    testing_support::TempDir dir;
    TStartupHelpModule help;
    TWebLinks links;
    // Declared after dir because the constructor builds it from dir. Members are destroyed in
    // reverse order, so it also goes before the folder does.
    std::unique_ptr<TProjectData> data;
    QString errText;
};

struct Box {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool link = false;
};

// Keeps what the next modal message box shows and presses its OK.
void answerBox(Box& box, const QString& shot, std::function<void()> then = {})
{
    // box is captured by reference and must outlive the run; shot and then are copied, as
    // answerBox has returned by the time this is called.
    whenModal([&box, shot, then](QWidget& modal) {
        auto* message = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(message, nullptr) << modal.metaObject()->className();
        box.text = message->text();
        box.icon = message->icon();
        // A message box has several labels, so one rich text label with a mail link is enough. The
        // same text in a label of another format doesn't count.
        for (QLabel* label : message->findChildren<QLabel*>())
            box.link = box.link || (label->textFormat() == Qt::RichText && label->text().contains("mailto:"));
        saveShot(modal, shot);
        // Runs before OK is pressed: the click lets the run go on to its next box, whose handler
        // must be waiting by then.
        if (then)
            then();
        QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

}  // namespace

TEST(CommandLineWindows, AKeyErrorIsAnErrorBox)
{
    Program program;
    engine::TTarvelProperties options;
    options::TConverterCommandKeys keys(&options);
    Box box;
    answerBox(box, "command-line-key-error");
    const TCommandLineResult result = program.run({"-h"}, &keys);
    EXPECT_EQ(result.exitCode, 4);
    // The box names the key without its dash: "-h" is reported as "h".
    EXPECT_EQ(box.text, "Unknown param h");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(program.errText, "");
}

TEST(CommandLineWindows, AMissingKeyTableShowsItsMessageThenTheInternalErrorWithTheMailLink)
{
    Program program;
    Box first;
    Box second;
    answerBox(first, "command-line-no-keys", [&second] { answerBox(second, "command-line-internal-error"); });
    const TCommandLineResult result = program.run({"mail.ost"}, nullptr);
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(first.text, "CommandKeys not Found!");
    EXPECT_EQ(first.icon, QMessageBox::NoIcon);
    EXPECT_EQ(second.text, StatusMessage(5));
    EXPECT_EQ(second.icon, QMessageBox::Critical);
    EXPECT_TRUE(second.link) << "the address is a mail link";
    EXPECT_EQ(program.errText, "");
}

TEST(CommandLineWindows, TheWizardKeyOpensTheWizardOnTheSource)
{
    Program program;
    const QString ost = QString::fromStdString((program.dir / "mail.ost").string());
    // Four bytes are enough of a source here, since the wizard is cancelled before anything is
    // converted.
    testing_support::writeFileBytes(program.dir / "mail.ost", "!BDN");
    engine::TTarvelProperties options;
    options::TConverterCommandKeys keys(&options);
    QString shownSource;
    bool seen = false;
    // The wizard is a window of its own, not a modal box: look for it.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wizard = qobject_cast<TVoTarvelWizardForm*>(window);
            // A wizard not yet visible or without a page is passed over, and the next tick looks
            // again.
            if (!wizard || !wizard->isVisible() || !wizard->CurrentFrame())
                continue;
            // Stopped first, so that no further tick handles the same wizard while the picture is
            // taken and Cancel is pressed.
            look.stop();
            seen = true;
            // On any other page shownSource stays empty, and the comparison with ost fails.
            if (auto* source = qobject_cast<TTarvelSourceWizardFrame*>(wizard->CurrentFrame()))
                shownSource = source->edSource()->text();
            saveShot(*wizard, "command-line-wizard");
            QTest::mouseClick(wizard->button(TWizardButton::wbCancel), Qt::LeftButton);
            // The window list was taken before the click, which may have closed windows in it, so
            // the loop goes no further.
            return;
        }
    });
    look.start();
    const TCommandLineResult result = program.run({ost, "wizard", "x"}, &keys);
    // If no wizard was found the timer is still running, and it must not tick into the second run
    // below.
    look.stop();
    EXPECT_TRUE(seen) << "no wizard window";
    EXPECT_EQ(shownSource, ost);
    EXPECT_TRUE(result.handled);
    EXPECT_EQ(result.exitCode, 3) << "left without finishing";

    // A scheme whose wizard failed its check: no window, the usage.
    engine::TTarvelProperties other;
    options::TConverterCommandKeys otherKeys(&other);
    // The arguments are those of the first run; withWizard alone turns exit code 3, handled, into
    // 1, not handled.
    const TCommandLineResult refused = program.run({ost, "wizard", "x"}, &otherKeys, false);
    EXPECT_FALSE(refused.handled);
    EXPECT_EQ(refused.exitCode, 1);
}
