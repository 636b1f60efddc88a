/*
 * Gives the converters' command line its meaning, from single arguments to a filled source list, a
 * destination and a convert type. Start applies the log keys, reads the option file and sets the
 * type given by "c"; SetKey takes one key or positional at a time; Commit builds the list and
 * settles what is still open. Between them the state lies in FListPath, FDestination, FWaitValues
 * and FConvertTypeInit, which tells whether the convert type is settled. SetKey relies on Start
 * having run, and Commit on the keys having been set.
 */
#include "options/cmdline/converter_command_keys.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "foundation/language/gettext_instance.h"
#include "foundation/strings/word_utils.h"
#include "options/cmdline/cmd_parser.h"
#include "options/cmdline/converter_key_errors.h"
#include "options/cmdline/converter_key_table.h"
#include "options/cmdline/option_file.h"
#include "options/cmdline/source_list.h"
#include "platform/system/file_calls.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace options {

namespace {

bool isName(const QString& name, const char16_t* key)
{
    return name.compare(QStringView(key), Qt::CaseInsensitive) == 0;
}

// "--about" and "/about" both give "about"; a text of nothing but marks gives an empty one.
QString trimKeyMarks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto mark = [](QChar c) { return c == u'-' || c == u'/' || c == u'\\'; };
    while (begin < end && mark(text.at(begin)))
        ++begin;
    while (end > begin && mark(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

TConverterCommandKeys::TConverterCommandKeys(TCustomProperties* owner) : TCommandKeys(owner)
{
    // Virtual calls made while the table fills stop at this class, since a derived part does not
    // exist yet.
    AddConverterKeys(*this);
}

void TConverterCommandKeys::AddSpecialKeys(QStringList& keys) const
{
    TCommandKeys::AddSpecialKeys(keys);
    keys << QStringLiteral("-nogui") << QStringLiteral("wizard") << QStringLiteral("folder");
}

QObject* TConverterCommandKeys::GetKeyOwner(const QString& longName) const
{
    const qsizetype dot = longName.indexOf(u'.');
    // For "format.jpeg.Quality" the head "format" is looked up among the options and
    // "jpeg.Quality" is followed from there. An unknown head leaves the whole path to the base
    // class.
    if (dot > 0) {
        if (QObject* nested = GetProperties()->FindProperty(longName.left(dot)))
            return FollowObjectPath(nested, longName.mid(dot + 1));
    }
    return TCommandKeys::GetKeyOwner(longName);
}

bool TConverterCommandKeys::IsHelpCanOff(const TCommandRecord* cmd) const
{
    if (!TCommandKeys::IsHelpCanOff(cmd))
        return false;
    for (const char16_t* never : {u"-do", u"-fo", u"-r", u"-kfs"}) {
        if (isName(cmd->ShortName, never))
            return false;
    }
    return !cmd->ShortName.endsWith(u":off", Qt::CaseInsensitive);
}

bool TConverterCommandKeys::ShowInDescription(QObject* /*owner*/, const TCommandRecord* cmd) const
{
    for (const char16_t* hidden : {u"LogVerbosity", u"LogFileName", u"LogMode", u"DoAccessViolation"}) {
        if (isName(cmd->LongName, hidden))
            return false;
    }
    return true;
}

QString TConverterCommandKeys::GetKeyCaption(const TCommandRecord* cmd) const
{
    return foundation::DefaultInstance().gettext(cmd->Description);
}

QString TConverterCommandKeys::FormatKeyValue(const QVariant& value, const TCommandRecord* /*cmd*/) const
{
    return value.toString();
}

bool TConverterCommandKeys::IsKeyInCommandLine(const QString& propName) const
{
    return !isName(propName, u"LogVerbosity") && !isName(propName, u"LogFileName");
}

void TConverterCommandKeys::ClearSources()
{
    GetList().Clear();
    FListPath.clear();
    // Left set, it would make addSources read the next positional source as a list file.
    FListByFile = false;
    FDestination.clear();
}

void TConverterCommandKeys::Clear()
{
    TCommandKeys::Clear();
    ClearSources();
}

bool TConverterCommandKeys::ProcessCommandLine(const QStringList& args)
{
    QStringList expanded;
    expanded.reserve(args.size());
    for (const QString& arg : args)
        expanded.append(ProcessDestinationMacro(arg));
    return TCommandKeys::ProcessCommandLine(expanded);
}

QString TConverterCommandKeys::MakeAbsolutePath(const QString& path) const
{
    // The qualifier is needed: inside the class the bare name finds this method, not the free
    // function.
    return options::MakeAbsolutePath(path, AcceptRelativePaths);
}

void TConverterCommandKeys::setPreferredBasePath(const QString& value)
{
    // Three outcomes: a folder is its own base path, a web address clears it, and a file gives its
    // folder, so "/data/in/a.pdf" gives "/data/in/". The last call wins. FSourceIsFolder later
    // tells Commit to treat the destination as a folder.
    if (sys::isFolderName(value)) {
        FPrefferedBasePath = foundation::AddTrailingDelimiter(MakeAbsolutePath(value));
        FSourceIsFolder = true;
        return;
    }
    FSourceIsFolder = false;
    if (value.contains(QStringLiteral("://"))) {
        FPrefferedBasePath.clear();
        return;
    }
    const QString folder = foundation::ExtractFilePathPart(MakeAbsolutePath(value));
    FPrefferedBasePath = folder.isEmpty() ? QString() : foundation::AddTrailingDelimiter(folder);
}

void TConverterCommandKeys::SetKey(const QString& name, const QString& value)
{
    TCustomProperties& options = *GetProperties();
    const bool listGiven = KeyExists(QStringLiteral("list"), QStringLiteral("l"));
    if (isName(trimKeyMarks(name), u"about") || isName(trimKeyMarks(value), u"about")) {
        if (OnShowAbout)
            OnShowAbout();
        return;
    }
    // A single positional without a list is a source. This test must come before the next one,
    // which would take "%1" as the destination because its number equals UnknowParams.
    if (UnknowParams == 1 && name == u"%1" && !listGiven) {
        FListPath.append(value);
        return;
    }
    // With UnknowParams 3 and no list, "%1" and "%2" go on to be sources and "%3" is the
    // destination. With 0, the first positional after a key takes that role.
    if (name == u'%' + QString::number(UnknowParams) || (name == u"%1" && UnknowParams == 0)) {
        if (!FDestination.isEmpty())
            throw std::runtime_error(("Odd destination " + value).toStdString());
        FDestination = MakeAbsolutePath(value);
        return;
    }
    if (name.startsWith(u'%')) {
        bool ok = false;
        int n = name.mid(1).toInt(&ok);
        if (!ok)
            n = 0;
        if (n > UnknowParams) {
            if (!sys::isFileName(value))
                throw EInvalidParam(QStringLiteral("Unknown param \"") + value + u'"');
            FListPath.append(value);
        } else if (listGiven) {
            FDestination = MakeAbsolutePath(value);
            if (!FConvertTypeInit) {
                // mid(1) drops the dot, so "out.PDF" gives "pdf". FConvertTypeInit stays false, so
                // Commit may still choose another type.
                const QString ext = foundation::ExtractFileExtLower(value).mid(1);
                if (!ext.isEmpty())
                    options.SetConvertTypeStr(ext.toUtf8());
            }
        } else {
            FListPath.append(value);
            setPreferredBasePath(value);
        }
        return;
    }
    if (isName(name, u"list") || isName(name, u"l")) {
        // Replaces the sources gathered so far; with FListByFile set, addSources takes the first
        // line as the name of the list file.
        FListPath = value.split(u'\n');
        FListByFile = true;
        return;
    }
    // No action on their turn: configure reads the recursion keys and "sort" from the entries, and
    // addSources reads "-ClearList".
    for (const char16_t* later : {u"-ClearList", u"-recurse", u"-r", u"-fo", u"sort"}) {
        if (isName(name, later))
            return;
    }
    if (isName(name, u"wizard")) {
        FShowWizard = true;
        bool opened = false;
        // The saved options are loaded first so that the convert type from this key's value is
        // applied over them.
        if (DesktopIni && DesktopIni->OpenKey(QStringLiteral("Desktop\\Properties"), false, 0, opened) && opened)
            options.LoadFromIni(*DesktopIni);
        if (isName(value, u"select"))
            options.setProperty("SelectConvertType", true);
        else
            options.SetConvertTypeCmd(value.toUtf8());
        // Set for "select" as well, so format keys stop waiting and Commit derives no type.
        FConvertTypeInit = true;
        return;
    }
    if (isName(name, u"folder")) {
        FStartupFolder = value;
        return;
    }
    if (isName(name, u"-nogui")) {
        options.setProperty("NoGUI", true);
        return;
    }
    if (isName(name, u"ext")) {
        FCustomExt = value;
        return;
    }
    if (isName(name, u"log")) {
        // The mode goes in before the log name whatever their order on the line, which is why
        // "logmode" does nothing on its own turn below.
        if (KeyExists(QStringLiteral("logmode")))
            TCommandKeys::SetKey(QStringLiteral("logmode"), EntryValue(QStringLiteral("logmode")));
        TCommandKeys::SetKey(name, value);
        return;
    }
    if (isName(name, u"logmode"))
        return;
    if (isName(name, u"lang")) {
        foundation::DefaultInstance().UseLanguage(value);
        return;
    }
    if (isName(name, u"c") || isName(name, u"ConvertType")) {
        FConvertTypeInit = true;
        return;
    }
    // Options under "format." and combinefiles depend on the convert type. Until it is known they
    // are kept as name=value, and Commit passes them through SetKey again.
    if (!FConvertTypeInit) {
        const TCommandRecord* record = FindCommand(name);
        if (record && (record->LongName.startsWith(u"format.", Qt::CaseInsensitive) ||
                       isName(record->LongName, u"combinefiles"))) {
            FWaitValues.append(name + u'=' + value);
            return;
        }
    }
    TCommandKeys::SetKey(name, value);
}

bool TConverterCommandKeys::applyLogKeys()
{
    TCustomProperties& options = *GetProperties();
    const QString log = EntryValue(QStringLiteral("log"));
    // "run.log" has no path part and is refused before this call changes a log setting;
    // "/tmp/run.log" passes.
    if (!log.isEmpty() && foundation::ExtractFilePathPart(log).isEmpty())
        throw ELogFileError(QStringLiteral("Log file name must be fully qualified (with full path name)"));
    const QString mode = EntryValue(QStringLiteral("logmode"));
    if (!mode.isEmpty())
        TCommandKeys::SetKey(QStringLiteral("logmode"), mode);
    if (!log.isEmpty())
        options.SetLogFileName(log);
    const QString verbosity = EntryValue(QStringLiteral("verbosity"));
    if (!verbosity.isEmpty())
        TCommandKeys::SetKey(QStringLiteral("verbosity"), verbosity);
    return !options.GetLogFileName().isEmpty();
}

void TConverterCommandKeys::ReadOptionFile(const QString& fileName)
{
    MergeOptionFile(fileName, FParams);
}

QStringList TConverterCommandKeys::namedFiles() const
{
    QStringList files;
    for (const QString& entry : FParams) {
        const QString name = EntryName(entry);
        if (name.startsWith(u'%') || isName(name, u"optionfile") || isName(name, u"list") || isName(name, u"l"))
            files.append(EntryText(entry));
    }
    return files;
}

void TConverterCommandKeys::CheckLogIsNoneOf(const QStringList& files)
{
    TCustomProperties& options = *GetProperties();
    const QString log = options.GetLogFileName();
    if (log.isEmpty())
        return;
    for (const QString& file : files) {
        if (!foundation::NamesOneFile(log, file))
            continue;
        options.SetLogFileName(QString());
        throw ELogFileError(QStringLiteral("The log file \"%1\" is the file \"%2\" of this run: writing the log "
                                           "would replace it. Give the log a name of its own")
                                .arg(log, file));
    }
}

void TConverterCommandKeys::Start()
{
    const bool logged = applyLogKeys();
    // Before anything can fail and be logged; the option file's own entry
    // leaves the entries when the file is read.
    QStringList files = namedFiles();
    CheckLogIsNoneOf(files);
    const QString optionFile = EntryValue(QStringLiteral("optionfile"));
    if (!optionFile.isEmpty()) {
        ReadOptionFile(optionFile);
    }
    // Runs again when no log name was set before the option file was read, as that file may have
    // brought one.
    if (!logged)
        applyLogKeys();
    files += namedFiles();
    CheckLogIsNoneOf(files);
    // Done ahead of the other keys, so that SetKey finds the type known and need not hold back
    // format keys. A "c" from the option file counts, since the file has been merged by now.
    if (KeyExists(QStringLiteral("c"))) {
        TCommandKeys::SetKey(QStringLiteral("c"), EntryValue(QStringLiteral("c")));
        FConvertTypeInit = true;
    }
}

void TConverterCommandKeys::Commit()
{
    TCustomProperties& options = *GetProperties();
    // The list must be filled first: the search for a base path and the check for an empty list
    // below work on it.
    addSources();
    // SetKey still takes the last positional for the destination; when every positional is a
    // source, it is moved to the list here.
    if (NoDestination && !FDestination.isEmpty()) {
        TSourceList sources(*GetProperties());
        configure(sources);
        sources.AddFileToList(FDestination);
        options.SetDestination(QString());
    }
    if (!FPrefferedBasePath.isEmpty())
        GetList().SetBasePath(FPrefferedBasePath);
    else
        GetList().FindBasePath();
    if (!FCustomExt.isEmpty())
        options.DefaultExt = FCustomExt.startsWith(u'.') ? FCustomExt.mid(1) : FCustomExt;
    if (!NoDestination) {
        QString type;
        // With a folder as source and no combining, the output may be several files, so "/out"
        // becomes "/out/" to stand for a folder.
        if (!FPrefferedBasePath.isEmpty() && FSourceIsFolder && !options.CombineFiles())
            FDestination = foundation::AddTrailingDelimiter(FDestination);
        options.CmdSetDestination(FDestination, type);
        if (!type.isEmpty() && !FConvertTypeInit) {
            options.SetConvertTypeStr(type.toUtf8());
            FConvertTypeInit = true;
        }
    }
    if (!FConvertTypeInit) {
        const QString type = options.GetDefaultConvertType();
        if (!type.isEmpty())
            options.SetConvertTypeStr(type.toUtf8());
        // Set even when there is no default type; otherwise SetKey would put the waiting keys back
        // into FWaitValues below and they would not be applied.
        FConvertTypeInit = true;
    }
    const QStringList waiting = FWaitValues;
    FWaitValues.clear();
    for (const QString& entry : waiting)
        SetKey(EntryName(entry), EntryText(entry));
    if (!NoDestination && options.Destination().isEmpty()) {
        // A failed InitDestination is an error when the source list is empty; with sources in it
        // the run goes on to CommitCmd.
        if (!options.InitDestination() && GetList().Count() == 0)
            throw ECanNotConvert(QStringLiteral("Can not convert files"));
    }
    options.CommitCmd();
}

void TConverterCommandKeys::configure(TSourceList& sources) const
{
    sources.Recursive = KeyExists(QStringLiteral("-r")) || KeyExists(QStringLiteral("-Recurse"));
    if (const TCommandRecord* sort = FindCommand(QStringLiteral("sort")); sort && sort->Format) {
        const QString value = EntryValue(QStringLiteral("sort"));
        // A value the aliases cannot convert leaves the builder's own SortCriteria in place.
        if (sort->Format->CanConvert(value))
            sources.SortCriteria = TSortCriteria(sort->Format->Convert(value).toInt());
    }
    sources.DefFilter = GetDefFilter();
    sources.IgnoreInvalidSource = IgnoreInvalidSource;
    sources.AcceptRelativePaths = AcceptRelativePaths;
}

void TConverterCommandKeys::CreateFileList(const QString& filePath)
{
    TSourceList sources(*GetProperties());
    configure(sources);
    sources.CreateFileList(filePath);
}

void TConverterCommandKeys::addSources()
{
    TSourceList sources(*GetProperties());
    configure(sources);
    if (FListByFile) {
        if (FListPath.isEmpty() || FListPath.first().isEmpty())
            throw EFileNotFound(QStringLiteral("The file list not defined"));
        sources.ReadListFile(FListPath.first());
        // Removed after the read: if ReadListFile throws, the list file stays.
        if (KeyExists(QStringLiteral("-ClearList")))
            sys::removeName(FListPath.first());
        return;
    }
    for (const QString& source : std::as_const(FListPath))
        sources.CreateFileList(source);
}

}  // namespace options
