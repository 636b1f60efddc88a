/*
 * Holds the settings and running state of a conversion: sources, destination, target format and
 * logs. The target format and nested option groups are found by property name through Qt's
 * meta-object system, so derived classes can supply them. A destination is completed from the file
 * list, so the sources have to be added first. AddLog, the counters and the error text work under
 * FLock because entries can come from several threads. Saving, loading and assigning go through a
 * property list built from the object.
 */
#include "options/custom_properties.h"

#include "foundation/template/template.h"
#include "options/property_text.h"

#include "foundation/files/file_system.h"
#include "foundation/files/path_text.h"
#include "foundation/files/special_folders.h"
#include "platform/system/file_calls.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMutexLocker>

namespace options {

// Static, so a SetDestination on one options object changes the folder that outputFolder offers on
// another.
QString TCustomProperties::LastDestinationFolder;

namespace {

// True while options are being loaded, also when loading throws.
struct LoadingFlag {
    explicit LoadingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~LoadingFlag() { m_flag = false; }
    // A copy's destructor would clear the flag while the load is still running.
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;
    bool& m_flag;
};

}  // namespace

TCustomProperties::TCustomProperties(QObject* parent)
    : QObject(parent), FProcessedFiles(new TProcessedFiles(this)), FIndexFile(new TIndexFileProperties(this)),
      m_ownedXMLLog(std::make_unique<foundation::TXMLLog>(this))
{
    FXMLLog = m_ownedXMLLog.get();
}

// Freeing the XML log writes its file.
TCustomProperties::~TCustomProperties() = default;

// Ownership follows the log's Owner: one that names this object is taken over, another is only
// pointed at through FXMLLog. The owned log is freed unless it is passed in again. After null
// there is no XML log, and SetXMLLogFileName does nothing.
void TCustomProperties::SetXMLLog(foundation::TXMLLog* value)
{
    if (m_ownedXMLLog && m_ownedXMLLog.get() != value)
        m_ownedXMLLog.reset();
    FXMLLog = value;
    if (value && value->Owner() == this && m_ownedXMLLog.get() != value)
        m_ownedXMLLog.reset(value);
}

QString TCustomProperties::GetXMLLogFileName() const
{
    return FXMLLog ? FXMLLog->FileName() : QString();
}

void TCustomProperties::SetXMLLogFileName(const QString& value)
{
    if (FXMLLog)
        FXMLLog->Open(value, foundation::TLogMode::lmOverwrite);
}

// FLock has to be recursive, since SetLogFileName calls this while holding it. An existing log is
// kept, along with its mode and verbosity.
void TCustomProperties::CreateLog()
{
    // The log is replaced under the lock that AddLog holds on other threads.
    QMutexLocker lock(&FLock);
    if (!FLog) {
        FLog = std::make_unique<foundation::TxLogFile>();
        // The reason a file cannot be prepared goes to whoever set the name.
        FLog->SetErrorReporter([this](const QString& message) { m_logFailure = message; });
    }
}

int TCustomProperties::LogInfoCount(TLogInfo info) const
{
    QMutexLocker lock(&FLock);
    return FLogInfo.at(std::size_t(info));
}

int TCustomProperties::ItemsConverted() const
{
    QMutexLocker lock(&FLock);
    return FItemsConverted;
}

// An unguarded addition from two threads at once could lose a count.
void TCustomProperties::AddItemsConverted(int count)
{
    QMutexLocker lock(&FLock);
    FItemsConverted += count;
}

QString TCustomProperties::Errors() const
{
    QMutexLocker lock(&FLock);
    return FErrors;
}

void TCustomProperties::SetErrors(const QString& errors)
{
    QMutexLocker lock(&FLock);
    FErrors = errors;
}

// Counts the entry, then writes it to the log if that has a file name. Without one only errors are
// kept, gathered in FErrors; the other kinds leave just their count.
void TCustomProperties::AddLog(TLogInfo info, const QString& fileName, const QString& msg)
{
    {
        QMutexLocker lock(&FLock);
        ++FLogInfo.at(std::size_t(info));
        if (FLog && !FLog->Filename().isEmpty()) {
            // Only successes take the template; errors, warnings and messages
            // keep their ordinary lines so that nothing is lost from the file.
            if (FLogTemplate.isEmpty() || info != TLogInfo::liSuccess)
                FLog->Add(info, fileName, msg);
            else
                writeTemplatedSuccess();
        } else if (info == TLogInfo::liError) {
            FErrors += fileName + QStringLiteral(": ") + msg + u'\r';
        }
    }
    // Outside the lock: a handler that waits for another thread (the window's)
    // while that thread logs would otherwise never return.
    if (OnLog)
        OnLog(*this, info, fileName, msg);
}

// Runs with FLock held by AddLog, since it changes FLogLastSuccessFile and the log. Only the
// previous destination is remembered, so one that returns after another is written again.
void TCustomProperties::writeTemplatedSuccess()
{
    const QString destination = FLogMacro.Get(QStringLiteral("destination")).toString();
    // One line per destination: several sources combined into one give one line.
    if (destination == FLogLastSuccessFile)
        return;
    FLogLastSuccessFile = destination;
    foundation::TTemplate line(FLogTemplate, {}, QStringLiteral("[]:"));
    for (foundation::TMacro& macro : line) {
        const QVariant value = FLogMacro.Get(macro.Name);
        // The variant's type picks the formatter, so the macro's format is applied to a real
        // number, date or string. Other types, doubles and booleans among them, and names without
        // a value give empty text.
        switch (value.metaType().id()) {
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            macro.Value = macro.FormatInteger(value.toLongLong());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            macro.Value = macro.FormatDateTime(value.toDateTime());
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            macro.Value = macro.FormatString(value.toString());
            break;
        default:
            macro.Value.clear();
            break;
        }
    }
    FLog->AddRaw(line.Value());
    FLog->IncSummary(TLogInfo::liSuccess);
}

TLogKinds::TLogMode TCustomProperties::GetLogMode() const
{
    return FLog ? TLogKinds::fromLog(FLog->Mode()) : TLogKinds::lmOverwrite;
}

// May create a log that has no file name yet. AddLog writes nothing to it until SetLogFileName
// supplies one, so mode and verbosity can be set first.
void TCustomProperties::SetLogMode(TLogKinds::TLogMode mode)
{
    CreateLog();
    FLog->SetMode(TLogKinds::toLog(mode));
}

TLogKinds::TLogVerbosity TCustomProperties::GetLogVerbosity() const
{
    return FLog ? TLogKinds::fromLog(FLog->Verbosity()) : TLogKinds::lvError;
}

void TCustomProperties::SetLogVerbosity(TLogKinds::TLogVerbosity verbosity)
{
    CreateLog();
    FLog->SetVerbosity(TLogKinds::toLog(verbosity));
}

QString TCustomProperties::GetLogFileName() const
{
    return FLog ? FLog->Filename() : QString();
}

// An empty name drops the log together with its mode and verbosity. So does a file that cannot be
// prepared: the reason is thrown with the name, and AddLog goes back to gathering errors in
// FErrors.
void TCustomProperties::SetLogFileName(const QString& value)
{
    QMutexLocker lock(&FLock);
    if (value.isEmpty()) {
        FLog.reset();
        return;
    }
    if (FLog && FLog->Filename() == value)
        return;
    CreateLog();
    // SetFilename reports through the callback set in CreateLog, so a message left from an earlier
    // attempt would pass for a new failure.
    m_logFailure.clear();
    FLog->SetFilename(value);
    if (!m_logFailure.isEmpty()) {
        const QString failure = m_logFailure;
        FLog.reset();
        throw std::runtime_error((failure + u' ' + value).toStdString());
    }
}

void TCustomProperties::SetPackFileName(const QString& value)
{
    FPackFileName = value;
    // Clearing the name does not switch packing off again.
    if (!value.isEmpty())
        FPackAfterConvert = true;
}

void TCustomProperties::SetDestination(const QString& value)
{
    FDestination = value;
    // Both branches need to leave a folder that ends in a slash, because InitDestination appends a
    // file name to it directly.
    if (sys::isFolderName(value))
        LastDestinationFolder = foundation::AddTrailingDelimiter(value);
    else
        LastDestinationFolder = foundation::ExtractFilePathPart(value);
}

QString TCustomProperties::GetDefaultFolder() const
{
    const QString documents = foundation::GetSpecialFolderPath(foundation::CSIDL_PERSONAL);
    return documents.isEmpty() ? QStringLiteral("/") : documents;
}

// The last folder used comes first, then the sources' base path if the write test returns 0, then
// the default folder. The base path is returned as it stands, so it must already end in a slash.
QString TCustomProperties::outputFolder() const
{
    if (!LastDestinationFolder.isEmpty())
        return LastDestinationFolder;
    const QString& base = FList.BasePath();
    if (!base.isEmpty() && foundation::TestDirWrite(base) == 0)
        return base;
    return foundation::AddTrailingDelimiter(GetDefaultFolder());
}

QString TCustomProperties::withDefaultExt(const QString& fileName) const
{
    return foundation::ChangeFileExt(fileName, u'.' + DefaultExt);
}

// One source a.doc with default extension pdf gives the folder plus a.pdf; otherwise the
// destination is the folder alone. FDestination is set directly, which leaves
// LastDestinationFolder as it was.
bool TCustomProperties::InitDestination()
{
    const QString folder = outputFolder();
    FDestination = FList.Count() == 1 ? folder + withDefaultExt(FList.GetFile(0)) : folder;
    return true;
}

void TCustomProperties::CmdSetDestination(const QString& value, QString& cmdConvertType)
{
    if (!foundation::ExtractFilePathPart(value).isEmpty() || FList.Count() == 0) {
        SetDestination(value);
        if (foundation::IsSourceNameMask(FDestination)) {
            FDestination = foundation::ExtractFilePathPart(FDestination);
            cmdConvertType = foundation::ExtractFileExt(value).mid(1);
        }
    } else {
        // A name without a path goes beside the first source: b.pdf with /in/a.doc gives
        // /in/b.pdf.
        FDestination = foundation::FileSystemPathPart(FList.GetFile(0)) + value;
    }
    const bool denotesFolder = value.endsWith(u'/') || sys::isFolderName(foundation::RemoveTrailingDelimiter(value));
    if (FList.Count() == 1 && denotesFolder) {
        // Only a name stored below the base path has folders of the user's
        // to keep; one stored whole (a file unpacked from an archive into a
        // temporary folder) gives its name alone.
        const QString stored = FList.GetFile(0);
        const bool structure = FKeepFolderStructure && foundation::TFileList::IsRelative(stored);
        const QString source = structure ? stored : foundation::FileSystemNamePart(stored);
        // Starts again from value, replacing the path set above: out/ with the stored name
        // sub/a.doc gives out/sub/a.pdf if the structure is kept, else out/a.pdf. The step below
        // then makes it absolute.
        FDestination = foundation::AddTrailingDelimiter(value) + withDefaultExt(source);
    }
    // Relative names are taken from the current folder; there are no network
    // path prefixes here, so only an absolute path stays as it is.
    if (!FDestination.startsWith(u'/')) {
        QString name = FDestination;
        if (name.isEmpty() && FList.Count() == 1)
            name = withDefaultExt(foundation::FileSystemNamePart(FList.GetFile(0)));
        FDestination = foundation::NormalizePath(foundation::AddTrailingDelimiter(sys::currentFolder()) + name);
    }
}

QByteArray TCustomProperties::GetConvertTypeCmd() const
{
    const QMetaObject* mo = metaObject();
    const int index = mo->indexOfProperty("ConvertType");
    if (index < 0 || !mo->property(index).isEnumType())
        return QByteArray();
    const QMetaProperty p = mo->property(index);
    // The lower-case prefix is cut below, so ctPDF gives PDF. For a value without a key valueToKey
    // returns null, and the result is empty.
    QByteArray name(p.enumerator().valueToKey(p.read(this).toInt()));
    qsizetype lead = 0;
    while (lead < name.size() && name.at(lead) >= 'a' && name.at(lead) <= 'z')
        ++lead;
    return name.mid(lead);
}

// An interceptor gets the text as given and replaces the rest of the method. Otherwise underscores
// are removed, OnGetConvertType may change the text, and the first enumeration key with a fitting
// ending wins. An unknown name throws before the property is written, so the old type stays.
void TCustomProperties::SetConvertTypeStr(const QByteArray& value)
{
    if (value.isEmpty())
        return;
    const QString text = QString::fromUtf8(value);
    const auto interceptor = FCTInterceptors.constFind(text.toLower());
    if (interceptor != FCTInterceptors.constEnd()) {
        interceptor.value()(text);
        return;
    }
    const QMetaObject* mo = metaObject();
    const int index = mo->indexOfProperty("ConvertType");
    if (index < 0 || !mo->property(index).isEnumType())
        return;
    const QMetaProperty p = mo->property(index);
    QString t = text;
    t.remove(u'_');
    t = t.toLower();
    if (OnGetConvertType) {
        OnGetConvertType(*this, t);
        t = t.toLower();
    }
    const QMetaEnum e = p.enumerator();
    int match = -1;
    for (int i = 0; i < e.keyCount() && match < 0; ++i) {
        const QString key = QString::fromLatin1(e.key(i));
        // A proper ending preceded by a lower-case letter: ctPDF is matched by
        // "pdf", not by "df" nor by "ctpdf".
        const qsizetype at = key.size() - t.size();
        if (at <= 0 || !key.endsWith(t, Qt::CaseInsensitive))
            continue;
        const QChar before = key.at(at - 1);
        if (before >= u'a' && before <= u'z')
            match = e.value(i);
    }
    if (match < 0)
        throw EConvertMethod(text);
    p.write(this, match);
    // A single destination file follows the new type: /out/a.pdf turns into /out/a.csv if
    // DefaultExt is csv after the write. A destination that is a folder is left alone.
    if (FList.Count() == 1 && !FDestination.isEmpty() && !FDestination.endsWith(u'/') &&
        !sys::isFolderName(FDestination)) {
        SetDestination(withDefaultExt(FDestination));
    }
}

void TCustomProperties::RegisterConvertTypeInterceptor(const QString& convertType, TConvertTypeInterceptor proc)
{
    // Lower case, because SetConvertTypeStr looks the name up that way.
    FCTInterceptors.insert(convertType.toLower(), std::move(proc));
}

bool TCustomProperties::IsConvertTo(const QString& format) const
{
    return QString::fromUtf8(GetConvertTypeCmd()).compare(format, Qt::CaseInsensitive) == 0;
}

bool TCustomProperties::IsMultiPageFormat() const
{
    const QString t = QString::fromUtf8(GetConvertTypeCmd());
    for (const char* f : {"pdf", "tiff", "tif", "jpeg", "jpg"}) {
        if (t.compare(QLatin1StringView(f), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TCustomProperties::CanCombine() const
{
    return FList.Count() > 1 && (IsConvertTo(QStringLiteral("PDF")) || IsConvertTo(QStringLiteral("CSV")));
}

bool TCustomProperties::CanStart() const
{
    return FList.Count() > 0;
}

// Destination /out/a.PDF gives pdf; one without an extension, such as a folder, falls back to the
// first source.
QString TCustomProperties::GetDefaultConvertType() const
{
    QString ext = foundation::ExtractFileExtLower(FDestination);
    if (ext.isEmpty() && FList.Count() > 0)
        ext = foundation::ExtractFileExtLower(FList.GetFile(0));
    return ext;
}

bool TCustomProperties::IsKeyVisible(const QString& name) const
{
    if (GetLogFileName().isEmpty() && (name.compare(QLatin1StringView("logmode"), Qt::CaseInsensitive) == 0 ||
                                       name.compare(QLatin1StringView("LogVerbosity"), Qt::CaseInsensitive) == 0))
        return false;
    return true;
}

// For "PDF.Compress" the walk ends at the PDF object, which is asked about Compress if it has an
// invokable IsCmdKeyVisible. A path that cannot be followed, or an object without that method,
// counts as visible.
bool TCustomProperties::IsCmdKeyVisible(const QString& propName) const
{
    const QStringList parts = propName.split(u'.');
    const QObject* owner = this;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int index = owner->metaObject()->indexOfProperty(parts.at(i).toLatin1().constData());
        const QObject* next = index < 0 ? nullptr : owner->metaObject()->property(index).read(owner).value<QObject*>();
        if (!next)
            return true;
        owner = next;
    }
    if (owner == this)
        return IsKeyVisible(parts.last());
    bool visible = true;
    if (owner->metaObject()->indexOfMethod("IsCmdKeyVisible(QString)") >= 0 &&
        QMetaObject::invokeMethod(const_cast<QObject*>(owner), "IsCmdKeyVisible", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, visible), Q_ARG(QString, parts.last())))
        return visible;
    return true;
}

// A property of this object takes precedence even when it holds no object: the answer is then
// null, and nested groups are not searched.
QObject* TCustomProperties::FindProperty(const QString& prop)
{
    const QString key = prop.toLower();
    if (const auto hit = FProperties.constFind(key); hit != FProperties.constEnd())
        return hit.value();
    const QMetaObject* mo = metaObject();
    QObject* found = nullptr;
    bool named = false;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (QString::fromLatin1(p.name()).compare(prop, Qt::CaseInsensitive) == 0) {
            found = IsObjectProperty(p) ? p.read(this).value<QObject*>() : nullptr;
            named = true;
            break;
        }
    }
    if (!named) {
        for (int i = 0; i < mo->propertyCount() && !found; ++i) {
            const QMetaProperty p = mo->property(i);
            // Format is passed over, so a group reachable only through it is not found here.
            if (!IsObjectProperty(p) || qstricmp(p.name(), "Format") == 0)
                continue;
            if (auto* nested = qobject_cast<TCustomProperties*>(p.read(this).value<QObject*>()))
                found = nested->FindProperty(prop);
        }
    }
    // A miss is not stored, so a later call searches again. Hits are kept as plain pointers, so an
    // object property must go on returning the same live object once it has been looked up.
    if (named || found)
        FProperties.insert(key, found);
    return found;
}

// Two spellings share one group, a type not listed uses Image, and the result is null if no such
// group is found.
QObject* TCustomProperties::GetFormat()
{
    const QString t = QString::fromUtf8(GetConvertTypeCmd()).toUpper();
    if (t == u"JPEG" || t == u"JPG")
        return FindProperty(QStringLiteral("JPEG"));
    if (t == u"TIFF" || t == u"TIF")
        return FindProperty(QStringLiteral("TIFF"));
    if (t == u"PDF")
        return FindProperty(QStringLiteral("PDF"));
    return FindProperty(QStringLiteral("Image"));
}

// Groups are matched by prefix, so a page PDFSecurity belongs to PDF, while header and footer
// pages must match whole and depend on the target format alone. A page without a group, or whose
// group object is missing, is shown.
bool TCustomProperties::ShowWizardPage(const QString& page)
{
    QString group;
    for (const char* g : {"Paper", "PDF", "TIFF", "JPEG"}) {
        if (page.startsWith(QLatin1StringView(g), Qt::CaseInsensitive)) {
            group = QLatin1StringView(g);
            break;
        }
    }
    if (group.isEmpty()) {
        for (const char* p : {"Header", "Footer", "HeaderImage", "FooterImage"}) {
            if (page.compare(QLatin1StringView(p), Qt::CaseInsensitive) == 0)
                return IsMultiPageFormat();
        }
        for (const char* g : {"Access", "SQL", "PCL", "Doc", "Picture"}) {
            if (page.startsWith(QLatin1StringView(g), Qt::CaseInsensitive)) {
                group = QLatin1StringView(g);
                break;
            }
        }
    }
    if (group.isEmpty())
        return true;
    if (auto* format = qobject_cast<TCustomFormatProperties*>(FindProperty(group)))
        return format->ShowWizardPage(page, this);
    return true;
}

void TCustomProperties::CopyProp(const TCustomProperties& source)
{
    SetCombineFiles(source.CombineFiles());
    SetPreview(source.Preview());
}

void TCustomProperties::SaveToIni(foundation::IXMLIni& ini) const
{
    WritePropertyList(ini, *BuildPropertyList(*this), *this);
}

void TCustomProperties::LoadFromIni(foundation::IXMLIni& ini)
{
    // Lets code that runs while the values are being set tell a load from a change by the user.
    const LoadingFlag loading(FLoading);
    ReadPropertyList(ini, *BuildPropertyList(*this), *this);
}

// The list is built from source, so its properties decide what is copied. The convert type is set
// last, once FLoading is cleared and the source's files are in the list.
void TCustomProperties::Assign(const TCustomProperties& source)
{
    {
        const LoadingFlag loading(FLoading);
        // The values travel in their stored forms, as through a save and a load.
        CopyPropertyList(*BuildPropertyList(source), source, *this);
    }
    FList.Assign(source.List());
    SetConvertTypeCmd(source.GetConvertTypeCmd());
}

}  // namespace options
