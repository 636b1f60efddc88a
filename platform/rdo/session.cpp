#include "platform/rdo/session.h"

#include "platform/pst/error.h"
#include "platform/pst/ltp/property_tag.h"
#include "platform/pst/messaging/compressed_rtf.h"
#include "platform/pst/messaging/store.h"
#include "platform/rdo/address_entry.h"
#include "platform/rdo/ole_error.h"
#include "platform/rdo/rfc822_import.h"
#include "platform/rdo/store_file.h"

#include <QFileInfo>

namespace rdo {

namespace {

using pst::ltp::PropertyValue;
namespace ltp = pst::ltp;

// Items saved between two commits; a crash loses at most these.
constexpr int kItemsPerCommit = 500;

constexpr std::int32_t kMessageFlagRead = 0x01;
constexpr std::int32_t kMessageFlagUnsent = 0x08;

pst::ByteSpan spanOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::byte*>(b.constData()), static_cast<std::size_t>(b.size())};
}

std::u16string u16(const QString& s)
{
    return s.toStdU16String();
}

EOleSysError storeError(const pst::Error& e)
{
    const std::uint32_t code = (e.kind() == pst::Error::Kind::Corrupt || e.kind() == pst::Error::Kind::Unsupported)
                                   ? MAPI_E_CORRUPT_DATA
                               : e.kind() == pst::Error::Kind::Io ? MAPI_E_DISK_ERROR
                                                                  : E_FAIL;
    return EOleSysError(QString::fromStdString(e.what()), code);
}

struct DefaultFolderInfo {
    const char16_t* name;
    const char16_t* containerClass;
};

DefaultFolderInfo defaultFolderInfo(DefaultFolder kind)
{
    switch (kind) {
    case DefaultFolder::Calendar:
        return {u"Calendar", u"IPF.Appointment"};
    case DefaultFolder::Contacts:
        return {u"Contacts", u"IPF.Contact"};
    case DefaultFolder::Inbox:
        break;
    }
    return {u"Inbox", u"IPF.Note"};
}

}  // namespace

std::uint64_t fileTimeOf(const QDateTime& time)
{
    if (!time.isValid())
        return 0;
    constexpr std::uint64_t kEpochOffset = 116444736000000000ull;
    return kEpochOffset + static_cast<std::uint64_t>(time.toMSecsSinceEpoch()) * 10000ull;
}

PstStore::PstStore(const QString& path)
{
    try {
        const std::filesystem::path file = path.toStdString();
        if (std::filesystem::exists(file)) {
            m_lock = std::make_unique<StoreLock>(path);
            m_store = pst::messaging::Store::open(file);
        } else {
            m_store = pst::messaging::Store::create(file, u16(QFileInfo(path).completeBaseName()));
            m_lock = std::make_unique<StoreLock>(path);
        }
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

PstStore::~PstStore()
{
    try {
        if (m_uncommitted)
            m_store->commit();
    } catch (...) {
        // The file stays as the last commit left it.
    }
}

bool PstStore::passwordProtected() const
{
    try {
        return m_store->passwordProtected();
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

Folder PstStore::rootFolder() const
{
    return {m_store->ipmSubtree()};
}

Folder PstStore::defaultFolder(DefaultFolder kind)
{
    const DefaultFolderInfo info = defaultFolderInfo(kind);
    const QString name = QString::fromStdU16String(info.name);
    if (auto existing = findFolder(rootFolder(), name))
        return *existing;
    return addFolder(rootFolder(), name, QString::fromStdU16String(info.containerClass));
}

QString PstStore::folderName(const Folder& folder) const
{
    return QString::fromStdU16String(m_store->folderName(folder.nid));
}

std::optional<Folder> PstStore::findFolder(const Folder& parent, const QString& name) const
{
    try {
        if (auto nid = m_store->findChildFolder(parent.nid, u16(name)))
            return Folder{*nid};
        return std::nullopt;
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

Folder PstStore::addFolder(const Folder& parent, const QString& name, const QString& containerClass)
{
    try {
        Folder folder{m_store->addFolder(parent.nid, u16(name), u16(containerClass))};
        ++m_uncommitted;
        return folder;
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

void PstStore::save(const Folder& folder, const pst::messaging::MessageDraft& message)
{
    try {
        m_store->addMessage(folder.nid, message);
        ++m_uncommitted;
        maybeCommit();
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

void PstStore::maybeCommit()
{
    if (m_uncommitted >= kItemsPerCommit) {
        m_store->commit();
        m_uncommitted = 0;
    }
}

void PstStore::commit()
{
    try {
        m_store->commit();
        m_uncommitted = 0;
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

Session::Session(int programBits)
{
    const QByteArray bits = qgetenv("TARVEL_MAPI_BITS");
    if (bits.isEmpty())
        return;
    bool ok = false;
    const int mapiBits = bits.toInt(&ok);
    if (ok && mapiBits == 0)
        throw EOleSysError(QStringLiteral("MAPI is not installed"), MAPI_E_NOT_FOUND);
    if (ok && mapiBits != programBits)
        throw EOleSysError(QStringLiteral("IClassFactory.CreateInstance returned CO_E_WRONGOSFORAPP.\r\n"
                                          "Make sure the bitness of your application and the MAPI system/Outlook match"),
                           CO_E_WRONGOSFORAPP);
}

std::unique_ptr<PstStore> Session::logonPstStore(const QString& path)
{
    return std::make_unique<PstStore>(path);
}

Item::Item(const QString& messageClass)
{
    m_draft.properties.set(ltp::PidTagMessageClass, PropertyValue::string(u16(messageClass)));
    m_flags = kMessageFlagUnsent;
    m_draft.properties.set(ltp::PidTagMessageFlags, PropertyValue::integer32(m_flags));
}

void Item::importRfc822(const QByteArray& eml)
{
    rdo::importRfc822(eml, m_draft);
}

void Item::setSent(bool sent)
{
    m_flags = sent ? (m_flags & ~kMessageFlagUnsent) : (m_flags | kMessageFlagUnsent);
    m_draft.properties.set(ltp::PidTagMessageFlags, PropertyValue::integer32(m_flags));
}

void Item::setRead(bool read)
{
    m_flags = read ? (m_flags | kMessageFlagRead) : (m_flags & ~kMessageFlagRead);
    m_draft.properties.set(ltp::PidTagMessageFlags, PropertyValue::integer32(m_flags));
}

void Item::setReceivedTime(const QDateTime& time)
{
    if (time.isValid())
        m_draft.properties.set(ltp::PidTagMessageDeliveryTime, PropertyValue::time(fileTimeOf(time)));
}

void Item::setSubject(const QString& subject)
{
    m_draft.properties.set(ltp::PidTagSubject, PropertyValue::string(u16(subject)));
    m_draft.properties.set(ltp::PidTagConversationTopic, PropertyValue::string(u16(subject)));
}

void Item::setSender(const QString& name, const QString& address, const QString& addressType)
{
    setSenderProperties(m_draft.properties, u16(name), u16(addressType), u16(address));
}

bool Item::hasSender() const
{
    const PropertyValue* name = m_draft.properties.find(ltp::PidTagSenderName.id);
    return name && !name->asString().empty();
}

void Item::setBody(const QString& text)
{
    m_draft.properties.set(ltp::PidTagBody, PropertyValue::string(u16(text)));
}

void Item::setHtmlBody(const QString& html)
{
    const QByteArray utf8 = html.toUtf8();
    m_draft.properties.set(ltp::PidTagHtml, PropertyValue::binary(spanOf(utf8)));
    m_draft.properties.set(ltp::PidTagInternetCodepage, PropertyValue::integer32(65001));
}

void Item::setRtfBody(const QByteArray& rtf)
{
    m_draft.properties.set(ltp::PidTagRtfCompressed, PropertyValue::binary(pst::messaging::compressRtf(spanOf(rtf))));
    // An empty plain body beside the RTF would be taken as the newer body
    // by readers that sync bodies, and the RTF replaced by nothing.
    if (const PropertyValue* body = m_draft.properties.find(ltp::PidTagBody.id); body && body->asString().empty())
        m_draft.properties.remove(ltp::PidTagBody.id);
}

void Item::addRecipient(const QString& name, const QString& address, const QString& addressType, int recipientType)
{
    const QString type = addressType.isEmpty() ? QStringLiteral("SMTP") : addressType;
    const QString shown = name.isEmpty() ? address : name;
    pst::messaging::RecipientDraft r;
    auto& p = r.properties;
    p.set(ltp::PidTagRecipientType, PropertyValue::integer32(recipientType));
    p.set(ltp::PidTagDisplayName, PropertyValue::string(u16(shown)));
    p.set(ltp::PidTagAddressType, PropertyValue::string(u16(type)));
    p.set(ltp::PidTagEmailAddress, PropertyValue::string(u16(address)));
    p.set(ltp::PidTagEntryId, PropertyValue::binary(oneOffEntryId(u16(shown), u16(type), u16(address))));
    p.set(ltp::PidTagSearchKey, PropertyValue::binary(addressSearchKey(u16(type), u16(address))));
    p.set(ltp::PidTagObjectType, PropertyValue::integer32(6));  // MAPI_MAILUSER
    p.set(ltp::PidTagDisplayType, PropertyValue::integer32(0));  // DT_MAILUSER
    if (type.compare(QStringLiteral("SMTP"), Qt::CaseInsensitive) == 0)
        p.set(ltp::PidTagSmtpAddress, PropertyValue::string(u16(address)));
    m_draft.recipients.push_back(std::move(r));
}

void Item::addRecipientByEntryId(const QString& name, const QString& address, const QByteArray& entryId,
                                 int recipientType)
{
    pst::messaging::RecipientDraft r;
    r.properties.set(ltp::PidTagRecipientType, PropertyValue::integer32(recipientType));
    r.properties.set(ltp::PidTagDisplayName, PropertyValue::string(u16(name)));
    r.properties.set(ltp::PidTagAddressType, PropertyValue::string(u"EX"));
    r.properties.set(ltp::PidTagEntryId, PropertyValue::binary(spanOf(entryId)));
    if (!address.isEmpty()) {
        r.properties.set(ltp::PidTagEmailAddress, PropertyValue::string(u16(address)));
        r.properties.set(ltp::PidTagSearchKey, PropertyValue::binary(addressSearchKey(u"EX", u16(address))));
    }
    r.properties.set(ltp::PidTagObjectType, PropertyValue::integer32(6));
    r.properties.set(ltp::PidTagDisplayType, PropertyValue::integer32(0));
    m_draft.recipients.push_back(std::move(r));
}

void Item::addAttachment(const QByteArray& data, const QString& fileName, const QString& contentId)
{
    pst::messaging::AttachmentDraft a;
    a.properties.set(ltp::PidTagAttachMethod, PropertyValue::integer32(1));
    a.properties.set(ltp::PidTagAttachDataBinary, PropertyValue::binary(spanOf(data)));
    if (!fileName.isEmpty()) {
        a.properties.set(ltp::PidTagAttachLongFilename, PropertyValue::string(u16(fileName)));
        a.properties.set(ltp::PidTagAttachFilename, PropertyValue::string(u16(fileName)));
        const qsizetype dot = fileName.lastIndexOf(u'.');
        if (dot >= 0)
            a.properties.set(ltp::PidTagAttachExtension, PropertyValue::string(u16(fileName.mid(dot))));
    }
    if (!contentId.isEmpty())
        a.properties.set(ltp::PidTagAttachContentId, PropertyValue::string(u16(contentId)));
    m_draft.attachments.push_back(std::move(a));
}

void Item::addEmbeddedMessage(Item&& message, const QString& displayName)
{
    pst::messaging::AttachmentDraft a;
    a.properties.set(ltp::PidTagAttachMethod, PropertyValue::integer32(5));
    if (!displayName.isEmpty())
        a.properties.set(ltp::PidTagDisplayName, PropertyValue::string(u16(displayName)));
    a.embedded = std::make_unique<pst::messaging::MessageDraft>(std::move(message.m_draft));
    m_draft.attachments.push_back(std::move(a));
}

}  // namespace rdo
