/*
 * Fills a command-key table with the converter's keys, their help texts and the words they accept.
 * AddConverterKeys first makes four named categories and gives each an index, then adds the keys
 * under those same names. Keys with a fixed set of words get a value format built at once by
 * aliases(), while the language key gets one that addLanguageAliases fills later. Keys that would
 * do nothing are passed through noEffect, which puts a remark on their record.
 */
#include "options/cmdline/converter_key_table.h"

#include "foundation/language/language_list.h"

#include <QLocale>

namespace options {

namespace {

// One accepted word of a key's value, with its two spellings and the number it stands for. The
// texts are read as Latin-1, so plain ASCII literals are what fits here.
struct Alias {
    int value;
    const char* longName;
    const char* shortName;
    const char* description;
};

// Makes QStrings of its own from the literals, so the temporary list in the caller need not
// outlive the call. Entries go in as listed, and the caller owns the result until it hands it to a
// key.
std::unique_ptr<TPropertyFormat> aliases(std::initializer_list<Alias> list)
{
    auto format = std::make_unique<TPropertyFormat>();
    for (const Alias& a : list) {
        format->Add(a.value, QString::fromLatin1(a.longName), QString::fromLatin1(a.shortName),
                    QString::fromLatin1(a.description));
    }
    return format;
}

// One alias per interface language: the code, described by the language's
// name. Listed when first asked for: naming the languages reads ICU's locale
// table, a few milliseconds that a run without the "lang" key or the help
// never needs.
void addLanguageAliases(TPropertyFormat& format)
{
    const foundation::TGTLanguageList& languages = foundation::LanguageList();
    // Codes whose name is taken from Qt. For a code it does not know, QLocale falls back to the C
    // locale, whose language name is "C", so the other codes must not take this step.
    static const QStringList known{"ru", "de", "es", "fr", "it", "nl", "pt", "sv", "en"};
    for (int i = 0; i < languages.Count(); ++i) {
        const QString code = languages.code(i);
        QString name;
        // The whole code has to match, in either case: "DE" gives "German", while a code with a
        // region, such as "pt-BR", goes on to the name in the language list.
        if (known.contains(code, Qt::CaseInsensitive))
            name = QLocale::languageToString(QLocale(code).language());
        if (name.isEmpty())
            name = languages.name(i);
        // The code itself is the last resort, so that the alias still has a description in the
        // help.
        if (name.isEmpty())
            name = code;
        // The value is the code as text, not a number as in aliases(), and the code also serves as
        // both spellings.
        format.Add(code, code, code, name);
    }
}

}  // namespace

void AddConverterKeys(TCommandKeys& keys)
{
    const QString help = QString::fromUtf16(kHelpCategory);
    const QString logging = QStringLiteral("Logging");
    const QString sources = QStringLiteral("Source files");
    const QString destination = QStringLiteral("Destination");
    // Help is made first but gets the highest index: sources 100, destination 200, logging 300,
    // help 500. The keys below name their category with these same four strings.
    keys.GetCategory(help)->FIndex = 500;
    keys.GetCategory(logging)->FIndex = 300;
    keys.GetCategory(sources)->FIndex = 100;
    keys.GetCategory(destination)->FIndex = 200;

    keys.Add("OptionFile", "optionfile",
             "text file with options to use, \"opt=value\", one line - one option definition", sources);
    // The empty category name puts this key and the next outside the four named groups;
    // GetCategoryHeader writes no heading for a category without a name.
    keys.Add("ForceInternal", "-ForceInternal", "Force Internal", QString())->Visible = false;
    keys.Add("Debug", "-Debug", "Debug", QString())->Visible = false;
    keys.Add("-About", "-About", "Show About Dialog", help);
    keys.Add("lang", "lang", "Used language", help, TPropertyFormat::FilledOnFirstUse(addLanguageAliases));
    // The %1 becomes the character 0x60, a backquote, so the help text reads "Don`t show errors".
    keys.Add("LogFileName", "log",
             QStringLiteral("<Log file name> Don%1t show errors. Write them to the log file").arg(QChar(0x0060)),
             logging);
    keys.Add("LogVerbosity", "verbosity", "Log file verbosity", logging,
             aliases({{0, "error", "error", "Write to log file only errors (default)"},
                      {1, "detail", "detail", "Write detailed log file"}}));
    keys.Add("LogMode", "logmode", "Log file mode", logging,
             aliases({{0, "o", "overwrite", "Overwrite (default)"}, {1, "a", "append", "Append"}}));
    keys.Add("XMLLogFileName", "xmllog", "XML format log file name", logging);
    keys.Add("List", "list", "File with files mask to convert. Simple text file, each file on new line", sources);
    keys.Add("-ClearList", "-ClearList", "Delete files list after processing", sources);
    keys.Add("-r", "-Recurse", "Include subfolders", sources);
    // The same switch as the line above with its spellings exchanged. It is marked not visible
    // because its description would only repeat that line.
    keys.Add("-recurse", "-r", "Include subfolders", sources)->Visible = false;
    keys.Add("ProcessedFiles.DeleteOriginals", "-do", "Delete originals", sources);
    // The keys below set their options, but the OST conversion reads none of
    // them: each says so under its help line, so that no key is taken for one
    // that works.
    auto noEffect = [](PCommandRecord key, const char* what) {
        key->Comment = QString::fromUtf8(what);
        // Handing the record back lets the caller go on with it, as the "pack" and "adware" keys
        // do to set Visible.
        return key;
    };
    noEffect(keys.Add("ProcessedFiles.SuccessFolder", "msuccess", "Move succesfully processed files to this folder",
                      sources),
             "No effect in this program: the OST stays where it is.");
    noEffect(keys.Add("ProcessedFiles.ErrorFolder", "merror", "Move problem files to this folder", sources),
             "No effect in this program: the OST stays where it is.");
    keys.Add("KeepFolderStructure", "-kfs", "Keep folder structure", destination);
    noEffect(keys.Add("KeepFolderLevel", "-kfl", "Keep folder level", destination),
             "No effect in this program: the PST always gets the OST's whole folder tree. A number, so on the "
             "command line, where a switch has no value, it is refused; KeepFolderLevel=N in an option file sets it.");
    noEffect(keys.Add("ForceOverwrite", "-fo", "Force overwrite existed files", destination),
             "No effect in this program: an existing PST is added to, not overwritten.");
    noEffect(keys.Add("ForceRename", "-rename", "Force rename existed files", destination),
             "No effect in this program: an existing PST is added to, not renamed.");
    keys.Add("LimitCount", "limit", "Limit converted files to count", sources);
    keys.Add("CombineFiles", "-combine", "Combine all files into one document (pdf, tiff)", destination);
    noEffect(keys.Add("CopyDateStamps", "-ds", "Copy original date stamps to converted documents", destination),
             "No effect in this program: the PST keeps the time it was written.");
    noEffect(keys.Add("PackFileName", "pack", "Pack files to zip archive after convert", destination),
             "No effect in this program: the PST is not packed.")
        ->Visible = false;
    noEffect(keys.Add("AdwarePage", "adware", "Add adware page to zip (pdf) after convert", destination),
             "No effect in this program.")
        ->Visible = false;
    // The number, not the place in this list, ties a word to its sort order: "name" stands for 1
    // wherever it is listed. A new entry therefore needs a number of its own.
    keys.Add("Sort", "sort", "Sort source file list", sources,
             aliases({{0, "u", "unsorted", "Unsorted, natural order (default)"},
                      {1, "n", "name", "Sort by file name"},
                      {2, "d", "date", "Sort by file modification date"},
                      {3, "s", "numbers", "Sort by numbers in file name"}}));
    keys.Add("Ext", "ext", "Use custom extension for output files", destination);
}

}  // namespace options
