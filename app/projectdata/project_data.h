#pragma once
// The project data module: the program's central non-visual object. It fixes
// the program folders, loads the scheme, opens the user's desktop settings,
// owns the program-wide message bus and named timers, and answers which input
// files the program takes.

#include "app/projectdata/scheme_loader.h"
#include "app/statistics/analytics_client.h"
#include "foundation/bus/message_bus.h"
#include "foundation/filelist/file_list.h"
#include "foundation/timers/timers.h"
#include "foundation/xml/xml_ini.h"
#include "foundation/xml/xml_node.h"
#include "options/cmdline/converter_command_keys.h"
#include "options/converter_options.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

namespace app {

// Where the module finds the program and the user's folders. Empty fields
// take the running program's values.
struct TProjectDataSetup {
    QString productId = QStringLiteral("TarvelConverter");
    // Name of the scheme file in the XML folder, without ".xml"; the product
    // id when empty.
    QString schemeName;
    QString programFile;    // full path of the program
    QString appDataFolder;  // the per-user application-data folder
    // A second module that does none of the start-up work.
    bool slave = false;
};

// The payload of "message.show" publications.
struct TShowMessage {
    QString FMsg;
    int FMsgType = 0;  // the dialog type of the message dialog
};

class TProjectData : public QObject {
    Q_OBJECT
public:
    // Checks the loaded scheme against what the program registered; throws
    // app::Error for a failure that must end start-up.
    using SchemeCheck = std::function<void(const TProjectData& module, const foundation::TxmlNode& scheme)>;
    // Shows a "message.show" message with its dialog type.
    using MessageShower = std::function<void(const QString& message, int type)>;

    // A module with its start-up work done (Init): folders, bus and timers,
    // the scheme, the settings. T is this class or a subclass constructed
    // from args. Throws app::Error when the scheme cannot be loaded or
    // checked.
    template <class T = TProjectData, class... Args>
    static std::unique_ptr<T> Create(Args&&... args)
    {
        auto module = std::make_unique<T>(std::forward<Args>(args)...);
        if (!module->m_setup.slave)
            module->Init();
        return module;
    }

    // Fixes the folders and takes or makes the program-wide bus and timers;
    // Create then runs Init, which virtual overrides can take part in.
    explicit TProjectData(TProjectDataSetup setup = {}, QObject* parent = nullptr);
    ~TProjectData() override;
    TProjectData(const TProjectData&) = delete;
    TProjectData& operator=(const TProjectData&) = delete;

    static std::unique_ptr<TProjectData> CreateSlave();

    // The program-wide module: the first full module while it lives.
    static TProjectData* ProjectData();

    // Installed by the scheme check at start-up; without one a module cannot
    // be created ("Can not check tasks").
    static void setSchemeCheck(SchemeCheck check);
    static void setMessageShower(MessageShower shower);

    const QString& productId() const { return m_setup.productId; }
    QString schemeName() const;
    // Both end in "/".
    const QString& xmlFolder() const { return m_xmlFolder; }
    const QString& settingsFolder() const { return m_settingsFolder; }
    QString desktopFileName() const { return m_settingsFolder + QLatin1String("desktop.xml"); }

    const foundation::TxmlNode* SchemeXML() const { return m_schemeXML.get(); }
    // Null when the desktop settings could not be opened at all.
    const foundation::IXMLIniPtr& DesktopIni() const { return m_desktopIni; }
    // "desktop.xml" did not exist at start.
    bool FirstRun() const { return m_firstRun; }

    // The program-wide bus and timers, which this module or an earlier one
    // owns. Throws app::Error for a module without them (a slave).
    foundation::IMessageBusEx& messageBus() const;
    foundation::ITimers& timers() const;

    QString DefaultFolder() const { return m_defaultFolder; }
    void SetDefaultFolder(const QString& folder);

    // A file whose extension is among the scheme's filter items; a shortcut
    // is judged by its target.
    bool IsFileAcceptable(const QString& fileName);
    bool CanConvertFile(const QString& fileName, QString& productName) const;
    bool CanPause() const;
    // Replaces a convert type value, or one of its aliases, by the value the
    // scheme gives it; an unknown value stays as it is.
    void PropertyGetConvertType(QObject* sender, QString& value) const;
    // The wizard name of a convert type, from its element or the nearest
    // ancestor that names one; empty when none does.
    QString FindWizard(const QString& convertType) const;
    // Keeps the files whose extension is among the primary filter items;
    // every file when the scheme has none.
    void RefilterList(foundation::TFileList& list) const;
    // With an options class whose objects take files, asks CanConvertFile
    // for each file in order; false with the first refused path.
    bool CanConvertFiles(const foundation::TFileList& list, QString& invalidFile) const;
    // Writes the "init" registration; nothing when the scheme has no filter
    // items or no converters.
    void UpdateRegistry();
    QString registryKeyName() const;
    QString registryFileName() const;
    // Writes the program-wide options under "options" and flushes.
    void SaveGlobalOptions();
    // The program-wide options, read from "Options" at start.
    options::TConverterOptions& GlobalOptions() { return m_globalOptions; }

    // The command keys of the scheme's "cmd" element, made on the first
    // call: they load a "wizard" run's options from the desktop settings,
    // the "about" value runs onShowAbout, and the options take their convert
    // type through PropertyGetConvertType. Null without a "cmd" element or
    // when making them failed (reported on err). Their presence marks a
    // command-line run.
    options::TConverterCommandKeys* CheckCommandKeys(QTextStream& err, std::function<void()> onShowAbout = {});
    options::TConverterCommandKeys* CommandKeys() const { return m_commandKeys.get(); }

    // The program-wide statistics client, switched off by the module.
    TAnalytics& UsageStatistics() const { return AnalyticsClient(); }

    virtual QString IncludeName(const QString& name) const { return name; }
    virtual QString DefaultSkinName() const { return QStringLiteral("Windows10 Office Light"); }

    // Resolves shortcut files for IsFileAcceptable; ResolveShortcut of the
    // file helpers unless set.
    void setShortcutResolver(std::function<QString(const QString&)> resolver)
    {
        m_resolveShortcut = std::move(resolver);
    }

protected:
    virtual void Init();

private:
    void withdraw();
    void openDesktopSettings();
    bool includeApplies(const QString& propertyName) const;
    void ShowBusMessage(foundation::IMessageBusEx* sender, const QString& subject, void* data);
    QStringList filterExtensions(bool primaryOnly) const;
    const foundation::TxmlNode* converters() const;

    TProjectDataSetup m_setup;
    QString m_xmlFolder;
    QString m_settingsFolder;
    std::unique_ptr<foundation::TxmlNode> m_schemeXML;
    foundation::IXMLIniPtr m_desktopIni;
    std::unique_ptr<foundation::TMessageBus> m_bus;
    std::unique_ptr<foundation::TTimers> m_timers;
    QStringList m_supportedExt;
    bool m_supportedExtBuilt = false;
    QString m_defaultFolder;
    bool m_firstRun = false;
    std::function<QString(const QString&)> m_resolveShortcut;
    options::TConverterOptions m_globalOptions;
    std::unique_ptr<options::TConverterCommandKeys> m_commandKeys;
};

}  // namespace app
