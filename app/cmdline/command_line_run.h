#pragma once
// A conversion run from the command line, and the exit status it leaves:
//   0  a conversion logged successes and neither an error nor a warning; or
//      the command line asks for the wizard ("folder", "-init")
//   1  no parameters (the wizard starts)
//   2  the command line produced no key entries
//   3  no source was given; also when the wizard of the "wizard" key was
//      left without finishing
//   7  the "wizard" key was given and the options rejected their sources
//   4  an exception ended the key processing or the conversion
//   5  there are no command keys
//   8  successes and at least one error
//   9  successes, no error and at least one warning
//   10 no success logged
// A conversion that ran to its end is followed by one line on the error
// stream that sums it up (RunSummaryText); the log file keeps its own lines.
// With a display the run's windows are given (TCommandLineWindows): the key
// help of statuses 2, 3 and 7, the message boxes of statuses 4 and 5, and the
// wizard of the "wizard" key. Without one, what would be a message box goes
// to the error stream as text, and the "wizard" key is answered like no
// parameters (status 1: the usage).
//
// The key table knows no key for the OST: the first source is the OST to
// convert, and one OST is converted per run. Without a destination the PST
// takes the OST's name in the OST's folder.

#include "engine/converter/task_controller.h"
#include "options/cmdline/converter_command_keys.h"
#include "options/custom_properties.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// How an existing destination is treated (the task controllers' policy).
using TForceFileOperation = engine::TForceFileOpearation;

// What a finished conversion did, for the line that ends the run.
struct TRunSummary {
    int items = 0;
    int foldersLeftOut = 0;
    QString pst;  // the PST written, its full name
};

// "12 items converted, 2 folders left out, into /out/mailbox.pst" (one item:
// "1 item converted"); the name printable (sys::PrintableFileName).
QString RunSummaryText(const TRunSummary& summary);

// One conversion over the options it was made for.
class IConversion {
public:
    virtual ~IConversion() = default;
    virtual void Execute() = 0;
    // After Execute: what it did; none for a conversion that does not say.
    virtual std::optional<TRunSummary> Summary() const { return std::nullopt; }
    // A conversion that keeps its progress on the terminal's last line
    // clears it here, so that the next line written starts on a clean line.
    virtual void ClearProgressLine() {}
};

using TConverterFactory =
    std::function<std::unique_ptr<IConversion>(options::TCustomProperties& options, TForceFileOperation force)>;

// The single parameter "init" after any one prefix character ("-init",
// "/init"): the run writes the registration and leaves the rest to the wizard.
bool IsInitCommand(const QStringList& args);

struct TCommandLineResult {
    bool handled = false;
    int exitCode = 0;
    // The text of the exception that ended the run, if any.
    QString errorText;
};

// The status of a finished conversion from its log counters.
int ExitCodeFromLog(const options::TCustomProperties& options);

// Shows the key help window for keys with pageHtml (already encoded) in
// front.
using TKeyHelpPresenter = std::function<void(options::TConverterCommandKeys& keys, const QString& pageHtml)>;

// Shows a modal message box of the kind; html: the text is rich text (it
// holds a link), else plain.
using TMessagePresenter = std::function<void(const QString& text, engine::TMsgDlgType type, bool html)>;

// Opens the wizard on options and returns once it is closed: true when the
// user finished it (its conversion ran to its end).
using TWizardRunner = std::function<bool(options::TCustomProperties& options)>;

// The windows of the run; the program gives them when a display exists.
struct TCommandLineWindows {
    TKeyHelpPresenter keyHelp;
    TMessagePresenter message;
    TWizardRunner wizard;
};

// args: program path first. keys may be null (status 5). The conversion's
// log lines and the run's own errors go to err unless quiet (in message
// boxes when windows has them).
TCommandLineResult ExecuteCommandLine(const QStringList& args, options::TConverterCommandKeys* keys,
                                      const TConverterFactory& factory, QTextStream& err, bool quiet,
                                      const TCommandLineWindows& windows = {});

// As ExecuteCommandLine, and a failure that ends the run unhandled (status
// above 1) is reported with the command line and the key help: in the key
// help window when one is given, else as text on err; the run is then handled.
TCommandLineResult RunCommandLine(const QStringList& args, options::TConverterCommandKeys* keys,
                                  const TConverterFactory& factory, QTextStream& err,
                                  const TCommandLineWindows& windows = {});

// The program's arguments, each one's bytes decoded as file names are (see
// sys::DecodeFileName), so that no byte of a name is lost on the way
// in. Taken after the application was made: it removes its own options.
QStringList ProgramArguments(int argc, char* argv[]);

// How the program is called, one line.
QString UsageText();

// The text shown for a status, empty for none. Status 5's ends with a link
// to the support address (HTML); StatusText gives it as plain text.
QString StatusMessage(int status);
QString StatusText(int status);

}  // namespace app
