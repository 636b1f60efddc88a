// What the converters' command line means: sources, destination, list
// files, option files, log keys, and the errors of each.

#include "options/cmdline/converter_command_keys.h"
#include "options/cmdline/option_file.h"
#include "platform/system/file_name_bytes.h"
#include "testing/test_data.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

using options::MergeOptionFile;
using options::TConverterCommandKeys;
using options::TCustomProperties;
using options::TLogKinds;

namespace {

// Builds a small folder of source files for each test. Tests write "D/" for that folder, and
// argv() turns it into the real path and puts a program path in front.
class ConverterKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = QString::fromStdString(m_dir.path().string());
        for (const char* name : {"a.ost", "b.ost", "my-mail.ost"})
            write(QString::fromLatin1(name), "!BDN");
        // A name with wildcard characters, and one its mask would find too.
        ASSERT_TRUE(QDir(m_root).mkdir(QStringLiteral("w")));
        // As a mask, "a*b?.ost" also matches "aXbY.ost", with X for the star and Y for the
        // question mark. A source taken as a mask although a file has exactly that name would
        // therefore bring in both files.
        for (const char* name : {"w/a*b?.ost", "w/aXbY.ost"})
            write(QString::fromLatin1(name), "!BDN");
        // One path is quoted and the other is bare, so reading the list has to accept both.
        write(QStringLiteral("list.txt"), QString("\"" + path("a.ost") + "\"\n" + path("b.ost") + "\n").toUtf8());
    }

    QString path(const QString& name) const { return m_root + u'/' + name; }

    void write(const QString& name, const QByteArray& data) const
    {
        // Leaving the function closes the file, so the data is on disk before the code under test
        // opens it.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // "D/" in an argument stands for the test folder.
    QStringList argv(QStringList args) const
    {
        // Replaces "D/" wherever it occurs in an argument, so test names must not contain it by
        // chance. The list is a copy, and the caller's case stays as written.
        args.replaceInStrings(QStringLiteral("D/"), m_root + u'/');
        return QStringList{QStringLiteral("/usr/bin/tarvel")} + args;
    }

    testing_support::TempDir m_dir;
    QString m_root;
};

TEST_F(ConverterKeys, CommandLinesGiveSourcesAndDestination)
{
    struct Case {
        const char* name;
        QStringList args;
        QStringList sources;  // names in the test folder
        QString destination;  // "D/" for the test folder; "./" for the current one
    };
    // Position decides the role. Before the first key the last of several arguments is the
    // destination; when a key comes first, the first argument after it is. The mask case expects
    // names in sorted order and nothing from the subfolder "w".
    const QList<Case> cases{
        {"one source, the destination from it", {"D/a.ost"}, {"a.ost"}, "./a.pst"},
        {"source and destination before a key", {"D/a.ost", "D/out.pst", "-fo"}, {"a.ost"}, "D/out.pst"},
        {"the last of several is the destination", {"D/a.ost", "D/b.ost", "D/c.pst"}, {"a.ost", "b.ost"}, "D/c.pst"},
        {"an existing file after a key is a source",
         {"D/a.ost", "D/out.pst", "-fo", "D/b.ost"},
         {"a.ost", "b.ost"},
         "D/out.pst"},
        {"the first after a key is the destination", {"-fo", "D/out.pst", "D/a.ost"}, {"a.ost"}, "D/out.pst"},
        {"list file and destination", {"list", "D/list.txt", "D/out.pst"}, {"a.ost", "b.ost"}, "D/out.pst"},
        // An argument is never cut at a hyphen.
        {"hyphen inside a source", {"D/my-mail.ost", "D/my-out.pst"}, {"my-mail.ost"}, "D/my-out.pst"},
        // A switch takes nothing: the source after it stays a positional.
        {"switch before the sources", {"-rename", "D/out.pst", "D/my-mail.ost"}, {"my-mail.ost"}, "D/out.pst"},
        {"mask source", {"D/*.ost", "D/out.pst"}, {"a.ost", "b.ost", "my-mail.ost"}, "D/out.pst"},
        {"wildcard characters in real names", {"D/w/a*b?.ost", "D/w/o*?.pst"}, {"w/a*b?.ost"}, "D/w/o*?.pst"},
        {"and in the current folder", {"D/w/a*b?.ost", "o*?.pst"}, {"w/a*b?.ost"}, "./o*?.pst"},
        {"date macro in the destination", {"D/a.ost", "D/out-<DATE>.pst"}, {"a.ost"}, "D/out-TODAY.pst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomProperties options;
        // The first case needs this: with no destination given, "a.ost" becomes "a.pst" in the
        // current folder, its extension taken from here.
        options.DefaultExt = QStringLiteral("pst");
        TConverterCommandKeys keys(&options);
        // An ASSERT, since after an error the list and the destination would say nothing useful.
        ASSERT_NO_THROW(keys.ProcessCommandLine(argv(c.args)));
        QStringList sources;
        for (int i = 0; i < options.List().Count(); ++i)
            sources.append(options.List().GetPath(i));
        QStringList expected;
        for (const QString& name : c.sources)
            expected.append(path(name));
        // The order is compared too: sources stand in the order of the arguments or of the list
        // file.
        EXPECT_EQ(sources, expected);
        QString destination = c.destination;
        destination.replace(QStringLiteral("D/"), m_root + u'/');
        // A destination without a folder is expected as a full path in the current folder, so the
        // short form in the table is expanded before comparing.
        destination.replace(QStringLiteral("./"), QDir::currentPath() + u'/');
        // The <DATE> macro is expected as eight digits, year first, then month and day.
        destination.replace(QStringLiteral("TODAY"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        EXPECT_EQ(options.Destination(), destination);
    }
}

TEST_F(ConverterKeys, BadCommandLinesFailWithTheirText)
{
    struct Case {
        const char* name;
        QStringList args;
        QString error;  // "D/" for the test folder
    };
    // Once a destination is set, a later argument has to name an existing file, so "D/missing.ost"
    // is an error. With a list file the sources come from the list, which leaves room for one
    // destination and makes "D/x.pst" odd.
    const QList<Case> cases{
        {"positional after a key that names no file",
         {"D/a.ost", "D/out.pst", "-fo", "D/missing.ost"},
         "Unknown param \"D/missing.ost\""},
        {"second destination after a list", {"list", "D/list.txt", "D/out.pst", "D/x.pst"}, "Odd destination D/x.pst"},
        {"log name without a folder",
         {"-log", "x.log", "D/a.ost"},
         "Log file name must be fully qualified (with full path name)"},
        {"switch-form integer key", {"D/a.ost", "-kfl"}, "invalid value \"\" for key -kfl"},
        {"alias that names nothing", {"D/a.ost", "verbosity", "loud"}, "invalid value \"loud\" for key verbosity"},
        {"l is no key on the command line", {"-l", "D/list.txt"}, "Unknown param l"},
        {"empty list key", {"list", ""}, "The file list not defined"},
        {"source that does not exist", {"D/none.ost"}, "No files found matching mask\r\nD/none.ost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomProperties options;
        TConverterCommandKeys keys(&options);
        // Stays empty when nothing is thrown, so a command line accepted by mistake fails the
        // comparison below.
        QString error;
        try {
            keys.ProcessCommandLine(argv(c.args));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QString expected = c.error;
        expected.replace(QStringLiteral("D/"), m_root + u'/');
        EXPECT_EQ(error.toStdString(), expected.toStdString());
    }
}

TEST_F(ConverterKeys, OptionFileAddsKeysThatTheCommandLineLacks)
{
    // The file mixes a ";" note, an empty line, a switch, a repeated key and a property named in
    // full. The two log lines show which one wins.
    write(QStringLiteral("opts.txt"), QString(";note\r\n\r\n-fo\r\nlog=D/x.log\r\nlog=D/y.log\r\nKeepFolderLevel=2\r\n"
                                              "verbosity=detail\r\n")
                                          .replace(QStringLiteral("D/"), m_root + u'/')
                                          .toUtf8());
    TCustomProperties options;
    TConverterCommandKeys keys(&options);
    // The command line names its own log file, so both log lines of the option file must give way
    // to "z.log".
    keys.ProcessCommandLine(argv({"D/a.ost", "-optionfile", "D/opts.txt", "-log", "D/z.log"}));
    EXPECT_EQ(options.GetLogFileName(), path("z.log"));
    EXPECT_TRUE(keys.KeyExists(QStringLiteral("-fo")));
    // The optionfile entry is used up by the merge and does not stay among the keys.
    EXPECT_FALSE(keys.KeyExists(QStringLiteral("optionfile")));
    EXPECT_EQ(options.property("KeepFolderLevel").toInt(), 2);
    EXPECT_EQ(options.GetLogVerbosity(), TLogKinds::lvDetail);
    // Counts the entries themselves: the file's log keys must be left out, not just overridden by
    // a later one.
    EXPECT_EQ(keys.FParams.filter(QStringLiteral("log=")).size(), 1);

    // Log keys that only the file gives apply as well.
    TCustomProperties fromFile;
    TConverterCommandKeys other(&fromFile);
    // Without a log key on the command line, the first of the file's two log lines wins, giving
    // "x.log".
    other.ProcessCommandLine(argv({"D/a.ost", "optionfile", "D/opts.txt"}));
    EXPECT_EQ(fromFile.GetLogFileName(), path("x.log"));

    TCustomProperties missing;
    TConverterCommandKeys third(&missing);
    EXPECT_THROW(third.ProcessCommandLine(argv({"D/a.ost", "optionfile", "D/none.txt"})), std::runtime_error);
}

// An option file named by mistake (a pipe, a folder, some large file) is
// refused before it is read: it must neither block the run nor fill memory.
TEST_F(ConverterKeys, OptionFileThatIsNoTextFileIsRefused)
{
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here,
    // so a plain open would hang the test. mkfifo takes bytes, hence the encoded name.
    ASSERT_EQ(mkfifo(sys::EncodeFileName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    // 5 << 20 is 5,242,880 bytes.
    write(QStringLiteral("large.bin"), QByteArray(5 << 20, 'k'));
    for (const char* name : {"pipe", "folder", "large.bin"}) {
        SCOPED_TRACE(name);
        TCustomProperties options;
        TConverterCommandKeys keys(&options);
        try {
            keys.ProcessCommandLine(argv({"D/a.ost", "optionfile", "D/" + QString::fromLatin1(name)}));
            // Records the failure without leaving the function, so the remaining names are still
            // tried.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            // The error has to name the refused file, so a failure for some other reason does not
            // pass.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path(QString::fromLatin1(name)))) << e.what();
        }
    }
}

// A file of short keys that stays under the size cap is still far more keys
// than an option file holds: it is refused by its count of keys while it is
// read, before merging them costs seconds, and the entries stay as they were.
TEST_F(ConverterKeys, OptionFileOfTooManyKeysIsRefused)
{
    struct Case {
        const char* name;
        int keys;
        bool refused;
    };
    // The first two cases stand on either side of the limit, so a comparison that is off by one
    // fails one of them.
    const Case cases[] = {
        {"as many keys as allowed", options::kMaxOptionFileKeys, false},
        {"one key more", options::kMaxOptionFileKeys + 1, true},
        {"400,000 short keys", 400000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text;
        for (int i = 0; i < c.keys; ++i)
            text += "k" + QByteArray::number(i) + "=1\n";
        // Makes sure the count, not the size, causes the refusal. The 400,000 lines take 3,888,890
        // bytes, which is below 4 << 20 = 4,194,304.
        ASSERT_LT(text.size(), 4 << 20) << "under the size cap";
        write(QStringLiteral("keys.txt"), text);
        // "k0" is also in the file, so the merge has a key to drop as well as keys to add.
        const QStringList before{QStringLiteral("optionfile=") + path("keys.txt"), QStringLiteral("k0=cmd")};
        QStringList entries = before;
        try {
            MergeOptionFile(path("keys.txt"), entries);
            EXPECT_FALSE(c.refused) << "accepted";
            // The optionfile entry goes, "k0=cmd" stays and the file's k0 is dropped. That leaves
            // 1 + (keys - 1) entries, the same number as the keys in the file.
            EXPECT_EQ(entries.size(), c.keys);
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.refused) << e.what();
            const QString what = QString::fromUtf8(e.what());
            EXPECT_TRUE(what.contains(path("keys.txt")) && what.contains(QString::number(options::kMaxOptionFileKeys)))
                << e.what();
            // A refused file must leave the list untouched, with its optionfile entry still in
            // place.
            EXPECT_EQ(entries, before);
        }
    }
}

// Keys of a long option file are merged once each, the first one winning,
// whatever the letter case.
TEST_F(ConverterKeys, LongOptionFileKeepsTheFirstOfEachKey)
{
    QByteArray text;
    // The 20000 lines repeat 5000 names four times with rising values: "unknown0" comes with 0,
    // 5000, 10000 and 15000. The value that is kept therefore shows which line won.
    for (int i = 0; i < 20000; ++i)
        text += "unknown" + QByteArray::number(i % 5000) + "=" + QByteArray::number(i) + "\n";
    text += "KEEPFOLDERLEVEL=3\nKeepFolderLevel=4\n";
    write(QStringLiteral("long.txt"), text);
    QStringList entries{QStringLiteral("optionfile=") + path("long.txt"), QStringLiteral("Unknown7=cmd")};
    MergeOptionFile(path("long.txt"), entries);
    // One key from the command line, 4999 of the 5000 unknown names (unknown7 is already there in
    // another case) and one KEEPFOLDERLEVEL make 5001.
    ASSERT_EQ(entries.size(), 5001);
    EXPECT_EQ(entries.front(), QStringLiteral("Unknown7=cmd"));
    // This filter respects case, so it finds a lower-case entry added from the file and not the
    // "Unknown7=cmd" that belongs there.
    EXPECT_EQ(entries.filter(QStringLiteral("unknown7=")).size(), 0) << "the command line's key wins";
    EXPECT_EQ(entries.at(1), QStringLiteral("unknown0=0"));
    // Keys from the file follow in file order and keep the spelling of the line that won.
    EXPECT_EQ(entries.back(), QStringLiteral("KEEPFOLDERLEVEL=3"));
}

TEST_F(ConverterKeys, KeysHandledInCode)
{
    TCustomProperties options;
    TConverterCommandKeys keys(&options);
    int about = 0;
    keys.OnShowAbout = [&about] { ++about; };
    keys.ProcessCommandLine(argv({"D/a.ost", "-About", "msuccess", "about", "folder", "D/", "-nogui"}));
    // One call comes from "-About" and one from the "about" after msuccess, so the key works with
    // and without the hyphen and in either case.
    EXPECT_EQ(about, 2);
    // The value "about" sets nothing.
    EXPECT_EQ(options.ProcessedFiles()->FSuccessFolder, QString());
    // The folder keeps the trailing slash with which it was given.
    EXPECT_EQ(keys.StartupFolder(), m_root + u'/');
    EXPECT_TRUE(options.property("NoGUI").toBool());

    // Runs the same object again with the same source. Counting one source at the end, not two,
    // shows that the first run's list was dropped.
    keys.ProcessCommandLine(argv({"D/a.ost", "merror", "D/err", "-kfs:off", "wizard", "select"}));
    EXPECT_EQ(options.ProcessedFiles()->FErrorFolder, path("err"));
    EXPECT_FALSE(options.property("KeepFolderStructure").toBool());
    // "wizard" with the value "select" does two things: it asks for the wizard and sets
    // SelectConvertType.
    EXPECT_TRUE(keys.ShowWizard());
    EXPECT_TRUE(options.property("SelectConvertType").toBool());
    // A second run starts with a fresh source list.
    EXPECT_EQ(options.List().Count(), 1);
}

}  // namespace
