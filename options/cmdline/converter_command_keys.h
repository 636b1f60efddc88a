#pragma once
// The converters' key table and what the command line means to them:
// positional parameters before the first key are the sources and, when
// there are two or more, the last is the destination; a positional after a
// key must name an existing file, except that with no positional before the
// first key the first one after it is the destination. The log keys apply
// before everything else, an option file adds its keys, keys that depend on
// the convert type wait until it is known, and once all keys are applied the
// source list is built and the destination derived.

#include "foundation/filelist/file_list.h"
#include "foundation/xml/xml_ini.h"
#include "options/cmdline/command_keys.h"
#include "options/cmdline/source_list.h"
#include "options/custom_properties.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace options {

class TConverterCommandKeys : public TCommandKeys {
public:
    explicit TConverterCommandKeys(TCustomProperties* owner);

    void SetKey(const QString& name, const QString& value) override;
    // Sources, base path, extension, destination and convert type, the
    // waiting keys, the default destination, then the options' CommitCmd.
    void Commit() override;
    // Log keys, the option file, log keys again when the file gave them, "c".
    void Start() override;
    void AddSpecialKeys(QStringList& keys) const override;
    // A dotted path starts at a nested option object found by name.
    QObject* GetKeyOwner(const QString& longName) const override;
    bool IsHelpCanOff(const TCommandRecord* cmd) const override;
    // Date and time macros of the arguments are expanded first.
    bool ProcessCommandLine(const QStringList& args) override;
    void Clear() override;

    // The program's own source extensions, ";"-separated without dots.
    virtual QString GetDefFilter() const { return QString(); }
    // What the help pages and the command-line writer show of a key.
    virtual bool ShowInDescription(QObject* owner, const TCommandRecord* cmd) const;
    virtual QString GetKeyCaption(const TCommandRecord* cmd) const;
    virtual QString FormatKeyValue(const QVariant& value, const TCommandRecord* cmd) const;
    virtual bool IsKeyInCommandLine(const QString& propName) const;

    TCustomProperties* GetProperties() const { return static_cast<TCustomProperties*>(FOwner); }
    void SetProperties(TCustomProperties* value) { FOwner = value; }
    foundation::TFileList& GetList() const { return GetProperties()->List(); }
    // Empties the source list and the positional sources; forgets the
    // destination.
    void ClearSources();
    // Adds what one source text stands for to the source list (see
    // TSourceList).
    void CreateFileList(const QString& filePath);
    // Path made absolute unless relative paths are accepted or it is a web
    // address.
    QString MakeAbsolutePath(const QString& path) const;

    // Refuses a log file that is one of the files (the sources, the
    // destination, the option file): writing the log would replace what the
    // user asked to keep. The log name is dropped before ELogFileError is
    // raised, so the refusal goes where errors go without a log, and nothing
    // is written into the file.
    void CheckLogIsNoneOf(const QStringList& files);

    bool ShowWizard() const { return FShowWizard; }
    const QString& StartupFolder() const { return FStartupFolder; }

    // Every positional is a source.
    bool NoDestination = false;
    // A mask that matches nothing is no error.
    bool IgnoreInvalidSource = false;
    // Relative paths stay relative.
    bool AcceptRelativePaths = false;
    // Shows the About box (the value "about" of any key).
    std::function<void()> OnShowAbout;
    // The user's desktop settings, from which the "wizard" key loads the
    // options saved under "Desktop\Properties"; none without settings.
    foundation::IXMLIniPtr DesktopIni;

protected:
    // Reads an option file into the entries.
    void ReadOptionFile(const QString& fileName);

    bool FConvertTypeInit = false;
    bool FShowWizard = false;
    bool FListByFile = false;
    QString FDestination;
    QString FPrefferedBasePath;
    bool FSourceIsFolder = false;
    QString FCustomExt;
    QString FStartupFolder;
    QStringList FWaitValues;
    QStringList FListPath;

private:
    // True when the options have a log file name afterwards.
    bool applyLogKeys();
    // The files the entries name that the log must not be: the positional
    // parameters, the option file and the list file.
    QStringList namedFiles() const;
    void setPreferredBasePath(const QString& value);
    // Gives the source-list builder the settings of the entries.
    void configure(TSourceList& sources) const;
    void addSources();
};

}  // namespace options
