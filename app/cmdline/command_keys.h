#pragma once
// The keys of a command-line conversion and how they reach the options:
//   tarvel [keys] SOURCE.ost [DESTINATION.pst]
// The first positional argument is the OST to convert, the second (if any) the
// destination; "log FILE" sets the log file, "-fo" overwrites an existing
// destination, "-rename" gives the new file a free name instead, and "folder"
// asks for the wizard.

#include "options/custom_properties.h"

#include <QString>
#include <QStringList>

namespace app {

class TCommandKeys {
public:
    explicit TCommandKeys(TCustomProperties& options) : m_options(options) {}
    virtual ~TCommandKeys() = default;

    // args: program path first. True when the command line produced at least
    // one entry. Throws EInvalidParam for a key that names nothing.
    virtual bool ProcessCommandLine(const QStringList& args);
    // True when a key of either name was given.
    virtual bool KeyExists(const QString& shortName, const QString& longName = QString()) const;
    TCustomProperties& GetProperties() { return m_options; }
    // The sources given, first the OST.
    const QStringList& Sources() const { return m_sources; }
    bool AllowEmptyFileList() const { return false; }
    bool ShowWizard() const { return false; }

    // The key names of the table; a name starting with "-" is a switch.
    static const QStringList& KeyNames();

private:
    TCustomProperties& m_options;
    QStringList m_entries;
    QStringList m_sources;
};

}  // namespace app
