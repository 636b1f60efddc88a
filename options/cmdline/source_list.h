#pragma once
// Building the source list of a run from the source texts of the command
// line or a list file: single files, folders (the program's own extensions,
// optionally with their sub-folders), masks with "*" and "?", several
// patterns separated by ";", web addresses, links, and archives, which are
// unpacked and their files added in their place. The files of each folder
// are appended in the chosen order, folders in the order they were met.
//
// A key table fills the settings from its entries and calls the operations
// below from its Commit.

#include "options/cmdline/archive_sources.h"
#include "options/cmdline/destination_macro.h"
#include "options/cmdline/sort_file_list.h"
#include "options/custom_properties.h"
#include "platform/system/file_name_bytes.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace options {

// A source text that names no file.
class EFileNotFound : public std::runtime_error {
public:
    explicit EFileNotFound(const QString& message) : std::runtime_error(sys::PrintableText(message).toStdString()) {}
};

// Path unchanged when acceptRelativePaths is set or it is a web address
// ("http:", "https:", "ftp:", any letter case); otherwise its absolute form
// taken from the current folder, a trailing "/" kept.
QString MakeAbsolutePath(const QString& path, bool acceptRelativePaths);

class TSourceList {
public:
    // The sources go to options.List(); options must outlive the builder.
    explicit TSourceList(TCustomProperties& options) : FOptions(options) {}
    TSourceList(const TSourceList&) = delete;
    TSourceList& operator=(const TSourceList&) = delete;

    // Folder sources take their sub-folders too ("-r", "-Recurse").
    bool Recursive = false;
    // Order of the files of one folder ("sort").
    TSortCriteria SortCriteria = scUnsorted;
    // The program's own source extensions, ";"-separated without dots
    // ("ost"); a folder source takes only those, every file when empty.
    QString DefFilter;
    // A mask that matches nothing is no error.
    bool IgnoreInvalidSource = false;
    // Relative paths stay relative.
    bool AcceptRelativePaths = false;
    // When set, replaces the building of the list for each source text.
    std::function<void(const QString& filePath)> OnCreateFileList;

    // Adds what one source text stands for. Throws EFileNotFound when a
    // folder or mask yields nothing, sys::ArchiveError for a bad archive.
    void CreateFileList(const QString& filePath);
    // One name of a list file: a link is followed, an archive unpacked,
    // anything else goes through CreateFileList.
    void AddFileToList(const QString& fileName);
    // Empties the list, then CreateFileList for every non-empty line.
    void xCreateFileList(const QString& sourceFiles);
    // AddFileToList for every line of a text file (double quotes around a
    // line are dropped), then the list finds its base path. Throws
    // foundation::EFOpenError when the file cannot be read.
    void ReadListFile(const QString& fileName);
    // Unpacks the archive into the list (TUnpackFiles with DefFilter).
    void ExtractArchive(const QString& archiveName);

    QString MakeAbsolutePath(const QString& path) const { return options::MakeAbsolutePath(path, AcceptRelativePaths); }
    foundation::TFileList& List() { return FOptions.List(); }

private:
    class Scan;

    TCustomProperties& FOptions;
};

}  // namespace options
