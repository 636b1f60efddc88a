#pragma once
// The options object of one conversion run: what to convert (the source file
// list), where to write it, how to treat existing files, what to log, and the
// settings shared by the converter family. Its published properties are what
// the options store saves, what command keys set by name and what wizard
// controls bind to; nested groups are object properties, enumerations and
// sets are published with Q_ENUM and Q_FLAG.
//
// The class information "CmdIgnore" lists published properties that are never
// saved (command keys still reach them). AddLog may be called from any thread;
// everything else belongs to the GUI thread.

#include "foundation/filelist/file_list.h"
#include "foundation/log/text_log.h"
#include "foundation/log/xml_log.h"
#include "foundation/xml/xml_ini.h"
#include "foundation/xml/xml_node_interfaces.h"
#include "options/log_kinds.h"
#include "options/log_macro.h"
#include "options/nested_options.h"
#include "options/property_list.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

namespace options {

class EConvertMethod : public std::runtime_error {
public:
    explicit EConvertMethod(const QString& value)
        : std::runtime_error(("Invalid convert method: " + value).toStdString())
    {
    }
};

class TCustomProperties : public QObject {
    Q_OBJECT
    Q_CLASSINFO("CmdIgnore",
                "FileCount;Destination;NoGUI;LimitCount;ConvertTypeCmd;DoAccessViolation;AdwarePage;Format;"
                "PackAfterConvert;PackFileName;CurrentExt;LogMode;LogFileName;LogVerbosity;LogTemplate;"
                "XMLLogFileName")
    Q_PROPERTY(int FileCount READ GetFileCount)
    Q_PROPERTY(QString Destination READ Destination WRITE SetDestination)
    Q_PROPERTY(bool NoGUI MEMBER FNoGUI)
    Q_PROPERTY(int LimitCount MEMBER FLimitCount)
    Q_PROPERTY(bool InternalDLL MEMBER FInternalDLL)
    Q_PROPERTY(bool KeepFolderStructure MEMBER FKeepFolderStructure)
    Q_PROPERTY(int KeepFolderLevel MEMBER FKeepFolderLevel)
    Q_PROPERTY(TCheckFileMode CheckFileMode MEMBER FCheckFileMode)
    Q_PROPERTY(TProcessedFiles* ProcessedFiles READ ProcessedFiles CONSTANT)
    Q_PROPERTY(bool OpenDestination MEMBER FOpenDestination)
    Q_PROPERTY(bool CombineFiles READ CombineFiles WRITE SetCombineFiles)
    Q_PROPERTY(bool CopyDateStamps MEMBER FCopyDateStamps)
    Q_PROPERTY(bool ForceInternal MEMBER FForceInternal)
    Q_PROPERTY(int MaxPages MEMBER FMaxPages)
    Q_PROPERTY(TIndexFileProperties* IndexFile READ IndexFile CONSTANT)
    Q_PROPERTY(bool SelectConvertType MEMBER FSelectConvertType)
    Q_PROPERTY(QByteArray ConvertTypeCmd READ GetConvertTypeCmd WRITE SetConvertTypeCmd)
    Q_PROPERTY(bool DoAccessViolation MEMBER FDoAccessViolation)
    Q_PROPERTY(QString AdwarePage MEMBER FAdwarePage)
    Q_PROPERTY(QObject* Format READ GetFormat)
    Q_PROPERTY(bool PackAfterConvert MEMBER FPackAfterConvert)
    Q_PROPERTY(QString PackFileName READ PackFileName WRITE SetPackFileName)
    Q_PROPERTY(QString CurrentExt READ CurrentExt)
    // The enumerations of another class are named in full: Qt finds them by this
    // text against class names, which include the namespace.
    Q_PROPERTY(options::TLogKinds::TLogMode LogMode READ GetLogMode WRITE SetLogMode)
    Q_PROPERTY(QString LogFileName READ GetLogFileName WRITE SetLogFileName)
    Q_PROPERTY(options::TLogKinds::TLogVerbosity LogVerbosity READ GetLogVerbosity WRITE SetLogVerbosity)
    Q_PROPERTY(QString LogTemplate MEMBER FLogTemplate)
    Q_PROPERTY(QString XMLLogFileName READ GetXMLLogFileName WRITE SetXMLLogFileName)
    Q_PROPERTY(bool wizardShowThreads READ GetwizardShowThreads)
    Q_PROPERTY(bool wizardShowSelectConvertType READ wizardShowSelectConvertType)

public:
    enum TCheckFileMode { cfmAsk, cfmOverwrite, cfmRename, cfmSkip, cfmCancel };
    Q_ENUM(TCheckFileMode)
    enum TPropertyOptionType {
        potFiles = 0x01,
        potFileDestination = 0x02,
        potControlCombine = 0x04,
        potCanConvertToItself = 0x08,
        potAutoRenameIfExists = 0x10,
        potPreview = 0x20,
        potClearInfoEveryFile = 0x40,
        potAlwaysCombine = 0x80,
    };
    Q_DECLARE_FLAGS(TPropertyOptions, TPropertyOptionType)
    Q_FLAG(TPropertyOptions)

    using TLogEvent =
        std::function<void(TCustomProperties& sender, TLogInfo info, const QString& fileName, const QString& msg)>;
    using TGetConvertTypeEvent = std::function<void(TCustomProperties& sender, QString& value)>;
    using TConvertTypeInterceptor = std::function<void(const QString& convertType)>;

    explicit TCustomProperties(QObject* parent = nullptr);
    ~TCustomProperties() override;

    // The options of a command-line run.
    static void MarkCreatedCmd(TCustomProperties& options) { options.FCreateCmd = true; }
    bool CreatedCmd() const { return FCreateCmd; }

    virtual void CreateLog();
    virtual QByteArray GetConvertTypeCmd() const;
    virtual void SetDestination(const QString& value);
    // The default destination from the sources; always true here.
    virtual bool InitDestination();
    // The user's documents folder, "/" when there is none.
    virtual QString GetDefaultFolder() const;
    virtual QString UsedFeatures() const { return QString(); }
    virtual void SetConvertTypeStr(const QByteArray& value);
    virtual void SetCombineFiles(bool value) { FCombineFiles = value; }
    virtual void SetXMLLogFileName(const QString& value);
    virtual bool IsKeyVisible(const QString& name) const;
    virtual void SaveToIni(foundation::IXMLIni& ini) const;
    virtual void LoadFromIni(foundation::IXMLIni& ini);
    // Options kept in a tree of their own; none in this base.
    virtual void LoadFromNode(const foundation::IXMLNodePtr&) {}
    virtual void SaveToNode(const foundation::IXMLNodePtr&) {}
    virtual bool CanCombine() const;
    virtual bool CanStart() const;
    virtual bool CanDeleteOriginals() const { return true; }
    static int ConvertTypeOrigin() { return 0; }
    virtual QString GetDefaultConvertType() const;
    // The destination given on the command line; a wildcard name ("/out/*.eml")
    // selects the output type through cmdConvertType.
    virtual void CmdSetDestination(const QString& value, QString& cmdConvertType);
    virtual void CommitCmd() {}
    virtual bool IsMultiPageFormat() const;
    virtual bool GetwizardShowThreads() const { return false; }
    virtual bool ShowWizardPage(const QString& page);
    virtual bool ShowDescription(const QString&) const { return true; }
    virtual bool SaveAfterConvert() const { return false; }
    virtual bool DelayDeleteFiles() const { return FCombineFiles; }
    virtual void Commit() {}

    // Copies the saved properties, the source list and the convert type.
    virtual void Assign(const TCustomProperties& source);

    // Counts the entry and hands it to the log, or to Errors when no log
    // file is open; OnLog is called after the options' lock is left.
    void AddLog(TLogInfo info, const QString& fileName, const QString& msg);
    void CopyProp(const TCustomProperties& source);
    bool IsConvertTo(const QString& format) const;
    bool IsCmdKeyVisible(const QString& propName) const;
    // The nested option object of that name, searched through nested options
    // objects too; null when there is none.
    QObject* FindProperty(const QString& prop);
    void RegisterConvertTypeInterceptor(const QString& convertType, TConvertTypeInterceptor proc);

    int GetFileCount() const { return FList.Count(); }
    const QString& Destination() const { return FDestination; }
    bool CombineFiles() const { return FCombineFiles; }
    TProcessedFiles* ProcessedFiles() const { return FProcessedFiles; }
    TIndexFileProperties* IndexFile() const { return FIndexFile; }
    QString PackFileName() const { return FPackFileName; }
    void SetPackFileName(const QString& value);
    QString CurrentExt() const { return DefaultExt; }
    TLogKinds::TLogMode GetLogMode() const;
    void SetLogMode(TLogKinds::TLogMode mode);
    QString GetLogFileName() const;
    // An empty name removes the log; a log file that cannot be prepared drops
    // the log and throws std::runtime_error (reason, a blank, the name).
    void SetLogFileName(const QString& value);
    TLogKinds::TLogVerbosity GetLogVerbosity() const;
    void SetLogVerbosity(TLogKinds::TLogVerbosity verbosity);
    QString GetXMLLogFileName() const;
    bool wizardShowSelectConvertType() const { return FSelectConvertType; }
    void SetConvertTypeCmd(const QByteArray& value) { SetConvertTypeStr(value); }
    QObject* GetFormat();

    foundation::TFileList& List() { return FList; }
    const foundation::TFileList& List() const { return FList; }
    TPropertyOptions PropertyOptions() const { return FPropertyOptions; }
    void SetPropertyOptions(TPropertyOptions value) { FPropertyOptions = value; }
    foundation::TxLogFile* Log() const { return FLog.get(); }
    foundation::TXMLLog* XMLLog() const { return FXMLLog; }
    // Frees the current XML log when this object owns it; takes ownership of
    // value when value's owner is this object, else only borrows it.
    void SetXMLLog(foundation::TXMLLog* value);
    QString Errors() const;
    void SetErrors(const QString& errors);
    TLogMacro& LogMacro() { return FLogMacro; }
    bool Preview() const { return FPropertyOptions.testFlag(potPreview); }
    void SetPreview(bool value) { FPropertyOptions.setFlag(potPreview, value); }
    bool Debug() const { return FDebug; }
    void SetDebug(bool value) { FDebug = value; }
    const QString& IgnoreProps() const { return FIgnoreProps; }
    void SetIgnoreProps(const QString& value) { FIgnoreProps = value; }
    bool Loading() const { return FLoading; }
    int LogInfoCount(TLogInfo info) const;
    // Items put into the destination, also those of folders that could not
    // be read whole (which are never logged as converted): a run that wrote
    // some did not convert nothing.
    int ItemsConverted() const;
    void AddItemsConverted(int count);

    TLogEvent OnLog;
    TGetConvertTypeEvent OnGetConvertType;

    // Extension of the output files, without the dot.
    QString DefaultExt;

    // The folder of the last destination set through SetDestination, shared
    // by every options object of the program.
    static QString LastDestinationFolder;

protected:
    bool FCreateCmd = false;
    TPropertyOptions FPropertyOptions = {potFiles, potFileDestination, potControlCombine, potClearInfoEveryFile};
    foundation::TFileList FList;
    QString FDestination;
    bool FKeepFolderStructure = true;
    int FKeepFolderLevel = 0;
    TCheckFileMode FCheckFileMode = cfmAsk;
    bool FNoGUI = false;
    QString FErrors;
    int FLimitCount = 0;
    QString FLogTemplate;
    TLogMacro FLogMacro;
    QString FLogLastSuccessFile;
    bool FPackAfterConvert = false;
    QString FPackFileName;
    QHash<QString, TConvertTypeInterceptor> FCTInterceptors;  // keys lower-cased
    QPointer<TProcessedFiles> FProcessedFiles;
    QPointer<TIndexFileProperties> FIndexFile;
    bool FSelectConvertType = false;
    std::unique_ptr<foundation::TxLogFile> FLog;
    QString m_logFailure;
    foundation::TXMLLog* FXMLLog = nullptr;
    std::unique_ptr<foundation::TXMLLog> m_ownedXMLLog;
    bool FOpenDestination = true;
    bool FDoAccessViolation = false;
    bool FCopyDateStamps = false;
    QString FAdwarePage;
    int FMaxPages = 0;
    QString FIgnoreProps = QStringLiteral("converttype;");
    bool FCombineFiles = false;
    bool FLoading = false;
    bool FInternalDLL = false;
    bool FForceInternal = false;
    QHash<QString, QPointer<QObject>> FProperties;  // FindProperty cache, keys lower-cased
    bool FDebug = false;

private:
    void writeTemplatedSuccess();
    QString outputFolder() const;
    QString withDefaultExt(const QString& fileName) const;

    mutable QRecursiveMutex FLock;
    std::array<int, 5> FLogInfo{};
    int FItemsConverted = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TCustomProperties::TPropertyOptions)

using TCheckFileMode = TCustomProperties::TCheckFileMode;
using TPropertyOptionType = TCustomProperties::TPropertyOptionType;
using TPropertyOptions = TCustomProperties::TPropertyOptions;

}  // namespace options
