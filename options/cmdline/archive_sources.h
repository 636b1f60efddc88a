#pragma once
// Archives given as sources: which files count as archives, and unpacking
// one into a fresh temporary folder whose files join the source list.
//
// The archive library (libarchive) is linked into the program, so it is
// always present: every archive is unpacked, never converted as a plain file.

#include "foundation/filelist/file_list.h"

#include <QString>
#include <QStringList>

namespace options {

// Makes the program-wide archive filter; IsArchive makes it on first use as
// well, so calling this at start-up only moves the work there.
void InitArchiveFilter();

// True when the name has an archive extension (zip, 7z, rar, tar, gz, ...),
// or when the file is a zip with exactly one entry whatever its name: it
// begins with "PK" 3 4 and ends with an end-of-central-directory record
// (no comment) that counts one entry. A file that cannot be read, or is too
// short to hold that record, is no archive.
bool IsArchive(const QString& fileName);

// Unpacks one archive into a new unique folder of the private temporary
// folder and adds the files it wrote there that the filter accepts to the
// list as temporary files; a ".tar" inside is unpacked in turn and then
// deleted. Only the entries that begin as an Outlook store does (and inner
// tars) are written at all: the others are judged by their first bytes and
// passed over. Links are never made: the list gets a note that names them
// (TFileList::AddNote). The folder and everything in it are removed when
// the list is destroyed.
class TUnpackFiles {
public:
    // defFilter: extensions to keep, ";"-separated without dots; empty keeps
    // every file. list must outlive the object.
    TUnpackFiles(foundation::TFileList& list, const QString& archiveName, const QString& defFilter);
    TUnpackFiles(const TUnpackFiles&) = delete;
    TUnpackFiles& operator=(const TUnpackFiles&) = delete;

    // Throws sys::ArchiveError for a damaged archive, an entry that would
    // leave the folder or grow past its declared size, and an archive that
    // holds no Outlook store; sys::ArchiveWriteError when an entry does not
    // fit on the disk. Nothing is added to the list then.
    void Extract();

private:
    // within: the entry names of the archives archiveName lies in, each
    // with a "/" (empty for the archive given); the names of the links
    // passed over go to links, after within.
    void extractInto(const QString& archiveName, const QString& within, QStringList& links);

    foundation::TFileList& FList;
    QString FArchiveName;
    QString FDefFilter;
};

}  // namespace options
