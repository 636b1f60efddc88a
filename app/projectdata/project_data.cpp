/*
 * Holds what a run shares: the loaded scheme, the desktop settings, the command keys and, if none
 * exist yet, the message bus and timers. The constructor works out the folders and publishes the
 * module; Init then loads the scheme, opens the settings, subscribes to messages and runs the
 * scheme check, which must have been set before. The later queries about extensions, converters
 * and wizards read the scheme's nodes, and the setters write through the settings store. A slave
 * module skips the shared set-up and so withdraws nothing at its end.
 */
#include "app/projectdata/project_data.h"

#include "app/app_error.h"
#include "app/cmdline/check_command_keys.h"
#include "foundation/enumeration/file_filter.h"
#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "foundation/files/special_folders.h"
#include "foundation/xml/xml_ini_store.h"
#include "options/properties_class.h"
#include "platform/system/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>

#include <cstdio>

namespace app {

using foundation::IXMLIni;
using foundation::TxmlNode;
using options::PropertiesClass;
using options::TConverterCommandKeys;
using options::TCustomProperties;

namespace {

// The published module: the first one that is not a slave, until it is withdrawn. It is not owned
// here.
TProjectData* g_projectData = nullptr;
// A static inside a function is made on first use, so the hook can be set before a module exists
// and whatever the order of static initialisation.
TProjectData::SchemeCheck& schemeCheckHook()
{
    static TProjectData::SchemeCheck check;
    return check;
}
TProjectData::MessageShower& messageShowerHook()
{
    static TProjectData::MessageShower shower;
    return shower;
}

const QString kMessageShow = QStringLiteral("message.show");

// A status the module cannot act on: the store keeps working, the value is lost.
void ignore(const foundation::IniStatus&) {}

}  // namespace

TProjectData* TProjectData::ProjectData()
{
    return g_projectData;
}
// Has to be called before Init, which throws when no check is set.
void TProjectData::setSchemeCheck(SchemeCheck check)
{
    schemeCheckHook() = std::move(check);
}
void TProjectData::setMessageShower(MessageShower shower)
{
    messageShowerHook() = std::move(shower);
}

std::unique_ptr<TProjectData> TProjectData::CreateSlave()
{
    TProjectDataSetup setup;
    setup.slave = true;
    return Create(std::move(setup));
}

TProjectData::TProjectData(TProjectDataSetup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_resolveShortcut(foundation::ResolveShortcut)
{
    // A slave leaves here with its folders empty and nothing published; the destructor makes the
    // same distinction.
    if (m_setup.slave)
        return;
    // Created off; nothing in this program switches it on.
    AnalyticsClient().SetActive(false);
    // Values given in the setup win; only empty ones are filled in from the system.
    if (m_setup.programFile.isEmpty())
        m_setup.programFile = sys::executablePath();
    if (m_setup.appDataFolder.isEmpty())
        m_setup.appDataFolder = foundation::GetAppDataDir();
    // The scheme folder lies beside the program file: /opt/x/prog gives /opt/x/XML/. Both folders
    // keep their trailing slash because file names are appended to them directly.
    m_xmlFolder = foundation::AddTrailingDelimiter(QFileInfo(m_setup.programFile).absolutePath()) +
                  QLatin1String("XML/");
    m_settingsFolder = foundation::AddTrailingDelimiter(m_setup.appDataFolder) + QLatin1String("Fennick/") +
                       m_setup.productId + QLatin1Char('/');

    // A bus that is already registered is used as it is. Only the module that makes one sets
    // m_bus, and withdraw takes that as the sign of ownership.
    if (!foundation::programMessageBus()) {
        m_bus = std::make_unique<foundation::TMessageBus>();
        m_timers = std::make_unique<foundation::TTimers>();
        foundation::setProgramMessageBus(m_bus.get());
        foundation::setProgramTimers(m_timers.get());
    }
    if (!g_projectData)
        g_projectData = this;
}

// Undoes the constructor's publishing. The unsubscribing comes first and also applies to a bus
// made elsewhere, which would otherwise go on calling a destroyed object. The program's pointers
// are cleared only for a bus of this module's own, and before its members are destroyed.
void TProjectData::withdraw()
{
    if (foundation::IMessageBusEx* bus = foundation::programMessageBus())
        bus->Unsubscribe(static_cast<const void*>(this));
    if (g_projectData == this)
        g_projectData = nullptr;
    if (m_bus) {
        foundation::setProgramMessageBus(nullptr);
        foundation::setProgramTimers(nullptr);
    }
}

TProjectData::~TProjectData()
{
    if (!m_setup.slave)
        withdraw();
}

QString TProjectData::schemeName() const
{
    return m_setup.schemeName.isEmpty() ? m_setup.productId : m_setup.schemeName;
}

foundation::IMessageBusEx& TProjectData::messageBus() const
{
    // A slave is refused even when the program has a bus, and timers() keeps the same rule.
    foundation::IMessageBusEx* bus = m_setup.slave ? nullptr : foundation::programMessageBus();
    if (!bus)
        throw Error(QStringLiteral("Interface not supported"));
    return *bus;
}

foundation::ITimers& TProjectData::timers() const
{
    foundation::ITimers* timers = m_setup.slave ? nullptr : foundation::programTimers();
    if (!timers)
        throw Error(QStringLiteral("Interface not supported"));
    return *timers;
}

bool TProjectData::includeApplies(const QString& propertyName) const
{
    // The scheme's include conditions name properties of this module whose
    // ordinal value is not 0.
    const int index = metaObject()->indexOfProperty(propertyName.toUtf8().constData());
    // A condition that names no property of this module does not apply, and the scheme still
    // loads.
    if (index < 0)
        return false;
    const QVariant value = metaObject()->property(index).read(this);
    bool isNumber = false;
    const qlonglong ordinal = value.toLongLong(&isNumber);
    // A bool counts as itself and other values by their number: 3 applies, 0 does not, nor does
    // text that is not a number.
    return value.typeId() == QMetaType::Bool ? value.toBool() : (isNumber && ordinal != 0);
}

// The order matters: the scheme is loaded first, then the settings, and the check comes last so
// that it sees the module with both in place. A failure to load or check goes to the caller as an
// exception.
void TProjectData::Init()
{
    SchemeLoader loader;
    // Both callbacks have to be in place before load, which works with them.
    loader.setIncludeNameMapper([this](const QString& name) { return IncludeName(name); });
    loader.setIncludeCondition([this](const QString& property) { return includeApplies(property); });
    m_schemeXML = loader.load(m_xmlFolder + schemeName() + QLatin1String(".xml"));

    QDir().mkpath(m_settingsFolder);
    // Asked before the settings are opened, because the recovery there may move an unreadable file
    // away and make an old user look like a new one.
    m_firstRun = !QFileInfo::exists(desktopFileName());
    openDesktopSettings();

    if (m_desktopIni) {
        // The status tells whether the call worked and found whether the key is there; both are
        // needed before reading. Otherwise the defaults stay.
        bool found = false;
        if (m_desktopIni->OpenKey(QStringLiteral("Desktop"), false, found) && found)
            ignore(m_desktopIni->ReadString(QStringLiteral("DefaultFolder"), QString(), m_defaultFolder));
        if (m_desktopIni->OpenKey(QStringLiteral("Options"), false, found) && found)
            m_globalOptions.Load(*m_desktopIni);
    }

    if (foundation::IMessageBusEx* bus = foundation::programMessageBus()) {
        // The second function frees a message's data as a TShowMessage, so senders must allocate
        // exactly that type with new. ShowBusMessage only reads it.
        bus->Subscribe(kMessageShow, foundation::TMessageBusClientDataEvent(this, &TProjectData::ShowBusMessage),
                       [](void* data) { delete static_cast<TShowMessage*>(data); });
    }

    if (!schemeCheckHook())
        throw Error(QStringLiteral("Can not check tasks"));
    schemeCheckHook()(*this, *m_schemeXML);
}

// Leaves m_desktopIni null when no store can be opened. The program then runs on without saved
// settings, which is why its users test the pointer.
void TProjectData::openDesktopSettings()
{
    const QString file = desktopFileName();
    try {
        m_desktopIni = foundation::TXMLIni::Create(file);
        return;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvel: settings file %s cannot be read (%s); it is kept as .bak\n", qPrintable(file),
                     e.what());
    }
    // Left in place, a file that cannot be read would stop every later save:
    // keep it aside and start a new one.
    const QString backup = file + QLatin1String(".bak");
    // QFile::rename does not overwrite, so an earlier backup has to go first; only the latest one
    // is kept.
    QFile::remove(backup);
    // The unreadable file is still in place, so no new store is opened over it.
    if (!QFile::rename(file, backup))
        return;
    try {
        m_desktopIni = foundation::TXMLIni::Create(file);
    } catch (const std::exception&) {
        m_desktopIni.reset();
    }
}

void TProjectData::ShowBusMessage(foundation::IMessageBusEx*, const QString&, void* data)
{
    const auto* message = static_cast<const TShowMessage*>(data);
    if (!message)
        return;
    // Without a shower the text goes to the error stream, so that a message is not lost.
    if (messageShowerHook())
        messageShowerHook()(message->FMsg, message->FMsgType);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message->FMsg));
}

// The folder changes for this run even when there is no store or the writing fails; only its
// keeping for the next run depends on the file.
void TProjectData::SetDefaultFolder(const QString& folder)
{
    m_defaultFolder = folder;
    if (!m_desktopIni)
        return;
    bool opened = false;
    if (m_desktopIni->OpenKey(QStringLiteral("Desktop"), true, opened) && opened) {
        ignore(m_desktopIni->WriteString(QStringLiteral("DefaultFolder"), folder));
        bool written = false;
        ignore(m_desktopIni->Flush(written));
    }
}

void TProjectData::SaveGlobalOptions()
{
    if (!m_desktopIni)
        return;
    bool opened = false;
    if (m_desktopIni->OpenKey(QStringLiteral("options"), true, opened) && opened) {
        m_globalOptions.Save(*m_desktopIni);
        bool written = false;
        // Like the folder's saving, this reports no failure to the caller.
        ignore(m_desktopIni->Flush(written));
    }
}

// The keys are made once: a later call returns the same object and takes no notice of its err and
// onShowAbout. The module keeps the keys, so callers must not delete them. Null means that no
// scheme is loaded or that the check produced no keys; in that case the next call tries again.
TConverterCommandKeys* TProjectData::CheckCommandKeys(QTextStream& err, std::function<void()> onShowAbout)
{
    if (m_commandKeys || !m_schemeXML)
        return m_commandKeys.get();
    m_commandKeys = app::CheckCommandKeys(*m_schemeXML, err);
    if (!m_commandKeys)
        return nullptr;
    m_commandKeys->DesktopIni = m_desktopIni;
    m_commandKeys->OnShowAbout = std::move(onShowAbout);
    // Lets the properties turn a conversion type into the scheme's own spelling. The callback
    // holds this module, so it must not be called after the module has gone.
    m_commandKeys->GetProperties()->OnGetConvertType = [this](TCustomProperties& sender, QString& value) {
        PropertyGetConvertType(&sender, value);
    };
    return m_commandKeys.get();
}

// Collects the "ext" value of the filter's items, or only of those marked primary. Without a
// scheme or a filter node the list is empty, and callers treat that differently: IsFileAcceptable
// refuses the file, RefilterList keeps the list whole.
QStringList TProjectData::filterExtensions(bool primaryOnly) const
{
    QStringList extensions;
    const TxmlNode* filter = m_schemeXML ? m_schemeXML->FindNode(QStringLiteral("filter")) : nullptr;
    if (!filter)
        return extensions;
    for (const auto& item : filter->Nodes()) {
        if (item->IsName(QStringLiteral("item")) && (!primaryOnly || item->GetValueBool(QStringLiteral("primary"))))
            extensions.append(item->GetValues(QStringLiteral("ext")));
    }
    return extensions;
}

bool TProjectData::IsFileAcceptable(const QString& fileName)
{
    // A flag of its own marks the list as built, since an empty list is a valid result and would
    // otherwise be collected again on each call.
    if (!m_supportedExtBuilt) {
        m_supportedExt = filterExtensions(false);
        m_supportedExtBuilt = true;
    }
    QString target = fileName;
    // A shortcut is judged by the file it points to, not by its own extension.
    if (foundation::IsFileExt(fileName, QStringLiteral(".lnk")) && m_resolveShortcut)
        target = m_resolveShortcut(fileName);
    // Without filter items nothing is acceptable, unlike an empty file filter.
    if (m_supportedExt.isEmpty())
        return false;
    return foundation::TFileFilter(m_supportedExt.join(QLatin1Char(';'))).IsValidFile(target);
}

bool TProjectData::CanConvertFile(const QString&, QString& productName) const
{
    productName.clear();
    return true;
}

const TxmlNode* TProjectData::converters() const
{
    return m_schemeXML ? m_schemeXML->FindNode(QStringLiteral("converters")) : nullptr;
}

bool TProjectData::CanPause() const
{
    const TxmlNode* node = converters();
    return node && node->GetValueBool(QStringLiteral("can_pause"));
}

// Replaces value by the scheme's own spelling of the type. For an entry "PDF" with the alternative
// "acro", both "pdf" and "acro" become "PDF", but "ACRO" does not match, because alternatives are
// compared with case. The first matching entry wins, and an unknown value stays as it was.
void TProjectData::PropertyGetConvertType(QObject*, QString& value) const
{
    const TxmlNode* node = converters();
    if (!node)
        return;
    for (const auto& convert : node->Nodes()) {
        if (!convert->IsName(QStringLiteral("convert")))
            continue;
        const QString own = convert->GetValues(QStringLiteral("value"));
        bool matches = own.compare(value, Qt::CaseInsensitive) == 0;
        for (const auto& alt : convert->Nodes()) {
            if (!matches && alt->IsName(QStringLiteral("alt")))
                matches = alt->GetValues(QStringLiteral("value")) == value;
        }
        if (matches) {
            value = own;
            return;
        }
    }
}

QString TProjectData::FindWizard(const QString& convertType) const
{
    const TxmlNode* node = converters();
    if (!node)
        return {};
    const TxmlNode* convert = node->FindNodeByAttr(QStringLiteral("convert"), QStringLiteral("value"), convertType);
    // The nearest wizard wins: the entry's own, else that of the closest node above it. An unknown
    // type starts with null, so the loop is skipped and the result is empty.
    for (const TxmlNode* at = convert; at; at = at->Parent()) {
        const QString wizard = at->GetValues(QStringLiteral("wizard"));
        if (!wizard.isEmpty())
            return wizard;
    }
    return {};
}

void TProjectData::RefilterList(foundation::TFileList& list) const
{
    const QStringList primary = filterExtensions(true);
    if (primary.isEmpty())
        return;
    const foundation::TFileFilter filter(primary.join(QLatin1Char(';')) + QLatin1Char(';'));
    // Backwards, so that a deletion does not shift the entries still to be looked at.
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (!filter.IsValidFile(list.GetFile(i)))
            list.Delete(i);
    }
}

// Checks the files one by one only if the program's options carry potFiles; without an options
// class or that flag any list passes. On false, invalidFile holds the path of the first file
// refused, otherwise it is empty.
bool TProjectData::CanConvertFiles(const foundation::TFileList& list, QString& invalidFile) const
{
    invalidFile.clear();
    if (!PropertiesClass())
        return true;
    // A set of options made only to read its flags, and dropped on return.
    const std::unique_ptr<TCustomProperties> options = PropertiesClass()(nullptr);
    if (!options || !options->PropertyOptions().testFlag(TCustomProperties::potFiles))
        return true;
    for (int i = 0; i < list.Count(); ++i) {
        QString productName;
        if (!CanConvertFile(list.GetPath(i), productName)) {
            invalidFile = list.GetPath(i);
            return false;
        }
    }
    return true;
}

QString TProjectData::registryKeyName() const
{
    // An id with the six-letter prefix loses it, so the key ends in the rest of the id; other ids
    // are used whole.
    QString id = m_setup.productId;
    if (id.startsWith(QLatin1String("Zaller")))
        id.remove(0, 6);
    return QLatin1String("Software\\Fennick\\Converter\\") + id;
}

QString TProjectData::registryFileName() const
{
    return foundation::AddTrailingDelimiter(m_setup.appDataFolder) + QLatin1String("Fennick/registry.xml");
}

// Writes what the program converts from and to as two texts, each entry closed by its separator.
// Extensions a and b give "a;b;", and an entry named Text with the value txt gives "Text:txt;".
// Entries whose options contain "nopopup" are left out. Without extensions or converters nothing
// is written and an existing file stays unchanged.
void TProjectData::UpdateRegistry()
{
    QString filterFrom;
    for (const QString& ext : filterExtensions(false))
        filterFrom += ext + QLatin1Char(';');
    const TxmlNode* node = converters();
    if (filterFrom.isEmpty() || !node)
        return;
    QString convertTo;
    for (const auto& convert : node->Nodes()) {
        if (convert->IsName(QStringLiteral("convert")) &&
            !convert->GetValues(QStringLiteral("options")).contains(QLatin1String("nopopup"), Qt::CaseInsensitive))
            convertTo += convert->GetValues(QStringLiteral("name")) + QLatin1Char(':') +
                         convert->GetValues(QStringLiteral("value")) + QLatin1Char(';');
    }
    // The folder is made first, since it may not exist when the registration runs before anything
    // else was saved there.
    QDir().mkpath(QFileInfo(registryFileName()).absolutePath());
    const foundation::IXMLIniPtr registry = foundation::TXMLIni::Create(registryFileName());
    bool opened = false;
    if (!registry->OpenKey(registryKeyName(), true, opened) || !opened)
        throw Error(QStringLiteral("Can not open registry key ") + registryKeyName());
    ignore(registry->WriteInteger(QStringLiteral("Version"), 2));
    ignore(registry->WriteString(QStringLiteral("FilterFrom"), filterFrom));
    ignore(registry->WriteString(QStringLiteral("ConvertTo"), convertTo));
    ignore(registry->WriteString(QStringLiteral("AppPath"), m_setup.programFile));
    bool written = false;
    // The single writes above are not checked, but a failed flush is thrown, so the caller learns
    // that the registration did not reach the file.
    const foundation::IniStatus flushed = registry->Flush(written);
    if (!flushed)
        throw Error(flushed.message());
}

}  // namespace app
