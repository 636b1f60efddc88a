// The command line written from an options object, and read back.

#include "options/cmdline/command_line_generator.h"
#include "options/cmdline/command_text.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QFile>

using options::GenerateCommandLine;
using options::GenerateDescription;
using options::quoteCommandArgument;
using options::splitCommandText;
using options::TConverterCommandKeys;
using options::TCustomProperties;
using options::TLogKinds;

namespace {

// The member order matters: options is built before keys, which keeps its address, and is
// destroyed after it. The constructor copies the property options of defaults, so the two objects
// agree until a test changes something, and line() then shows that change alone.
struct Generated {
    Generated() { options.SetPropertyOptions(defaults.PropertyOptions()); }
    QString line() const { return GenerateCommandLine(keys, &defaults); }

    TCustomProperties defaults;
    TCustomProperties options;
    TConverterCommandKeys keys{&options};
};

}  // namespace

// A case passes one change through a callback and names the whole expected line, so an argument
// written without cause fails it as surely as a missing one.
TEST(GenerateCommandLine, DefaultsAreLeftOutAndSwitchesTurnedOff)
{
    struct Case {
        const char* name;
        std::function<void(TCustomProperties&)> set;
        QString expected;
    };
    const Case cases[] = {
        {"nothing changed", [](TCustomProperties&) {}, QString()},
        {"destination first, quoted", [](TCustomProperties& o) { o.SetDestination("/out dir/a.pst"); },
         "'/out dir/a.pst'"},
        // Declared default true: false is written with ":off".
        {"switch off", [](TCustomProperties& o) { o.setProperty("KeepFolderStructure", false); }, "-kfs:off"},
        {"switch on", [](TCustomProperties& o) { o.setProperty("CopyDateStamps", true); }, "-ds"},
        {"number", [](TCustomProperties& o) { o.setProperty("LimitCount", 7); }, "-limit 7"},
        {"nested value", [](TCustomProperties& o) { o.ProcessedFiles()->FErrorFolder = "/bad"; }, "-merror /bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case keeps one change from leaking into the next line.
        Generated g;
        c.set(g.options);
        EXPECT_EQ(g.line(), c.expected);
    }
}

TEST(GenerateCommandLine, LogFileAndVerbosityAreNeverWrittenAndTheModeOnlyWithALog)
{
    const testing_support::TempDir dir;
    Generated g;
    g.options.SetLogMode(TLogKinds::lmAppend);
    g.options.SetLogVerbosity(TLogKinds::lvDetail);
    // Both values differ from their defaults by now, yet without a log file neither may appear.
    EXPECT_EQ(g.line(), QString());
    g.options.SetLogFileName(QString::fromStdString((dir / "run.log").string()));
    // With a file name set, only the mode is added; the name and the verbosity stay out.
    EXPECT_EQ(g.line(), "-logmode a");
    g.options.SetLogFileName(QString());
}

// The options go through text and back: they are written as one line, the line is split as a shell
// would do it, and the arguments are parsed into a second object, which must hold the same values.
TEST(GenerateCommandLine, EveryArgumentIsQuotedForTheShellAndReadsBackTheSame)
{
    const testing_support::TempDir dir;
    const QString source = QString::fromStdString((dir / "in.ost").string());
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("!BDN");
    file.close();

    const QString hostile[] = {
        "/with blank/dir",   "it's",      "$HOME",       "a;rm -rf x", "`id`", "\"quoted\"",
        "-looks-like-a-key", "tab\there", "back\\slash", "*.pst",
    };
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());
        Generated g;
        // A "*" in the destination names outputs after their sources: not here.
        const QString name = value.contains(u'*') ? QStringLiteral("plain") : value;
        // The awkward text lands inside the file name here, so "it's" gives ".../out/it's.pst",
        // while the success folder takes it unchanged, the "*" included.
        g.options.SetDestination(QString::fromStdString((dir / "out").string()) + u'/' + name + ".pst");
        g.options.ProcessedFiles()->FSuccessFolder = value;
        g.options.setProperty("KeepFolderStructure", false);
        g.options.setProperty("LimitCount", 3);
        const QString line = g.line();
        // Nothing the shell would act on stays outside single quotes.
        for (const QString& argument : splitCommandText(line))
            EXPECT_EQ(splitCommandText(quoteCommandArgument(argument)), QStringList{argument});

        // Parsing starts from an untouched object, so a matching value can only have come from the
        // line or from a default. The program path leads the list and the source follows it, as
        // neither is part of the generated line.
        TCustomProperties readBack;
        TConverterCommandKeys keys(&readBack);
        keys.ProcessCommandLine(QStringList{"/usr/bin/tarvel", source} + splitCommandText(line));
        EXPECT_EQ(readBack.ProcessedFiles()->FSuccessFolder, value);
        EXPECT_EQ(readBack.Destination(), g.options.Destination());
        EXPECT_FALSE(readBack.property("KeepFolderStructure").toBool());
        EXPECT_EQ(readBack.property("LimitCount").toInt(), 3);
        // Writing the parsed options again must give the identical line, which also catches a
        // value that was read back under another key.
        EXPECT_EQ(GenerateCommandLine(keys, &g.defaults), line);
    }
}

TEST(GenerateDescription, CaptionsAndValues)
{
    Generated g;
    g.options.SetDestination("/out/a.pst");
    g.options.setProperty("CopyDateStamps", true);
    const QString description = GenerateDescription(g.keys, g.options);
    EXPECT_TRUE(description.startsWith("<UL><li>Destination: /out/a.pst</li>"));
    EXPECT_TRUE(description.contains("<li>Copy original date stamps to converted documents: Yes</li>"));
    // No test step sets this property: the description lists values that equal their defaults too,
    // unlike the command line.
    EXPECT_TRUE(description.contains("<li>Keep folder structure: Yes</li>"));
    EXPECT_FALSE(description.contains("Log file verbosity"));
    EXPECT_TRUE(description.endsWith("</UL>"));
}
