#pragma once
// The program-wide options kept in the user's settings file under "Options":
// the folder for command-line logs, whether the log dialog is shown, and the
// order of files and folders.

#include "foundation/xml/xml_ini.h"

#include <QObject>
#include <QString>

namespace options {

class TConverterOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString LogPathCmd MEMBER FLogPath)
    Q_PROPERTY(bool ShowLogDialog MEMBER FShowLogDialog)
    Q_PROPERTY(TSortOrder SortOrder MEMBER FSortOrder)

public:
    enum TSortOrder { sotFilesAfterFolders, sotFilesBeforeFolders };
    Q_ENUM(TSortOrder)

    explicit TConverterOptions(QObject* parent = nullptr) : QObject(parent) {}

    // The published properties at the key open in ini.
    void Save(foundation::IXMLIni& ini) const;
    void Load(foundation::IXMLIni& ini);
    // LogPathCmd, else the temporary folder; with a trailing "/".
    QString LogPath() const;

    QString FLogPath;
    bool FShowLogDialog = true;
    TSortOrder FSortOrder = sotFilesAfterFolders;
};

}  // namespace options
