// The store the session objects write: a PST file opened (or made) and
// locked, its folders, and the commits that make saved items durable.

#include "platform/rdo/session.h"

#include "platform/pst/messaging/store.h"
#include "platform/pst/store_error.h"
#include "platform/rdo/ole_error.h"
#include "platform/rdo/store_file.h"
#include "platform/system/file_name_bytes.h"

#include <QFileInfo>

namespace rdo {

namespace {

// Items saved between two commits; a crash loses at most these.
constexpr int kItemsPerCommit = 500;

// Gives callers the one error type they catch, keeping the message. Corrupt and Unsupported share
// MAPI_E_CORRUPT_DATA, since both mean the file cannot be used as a store; a kind not named here
// becomes E_FAIL.
EOleSysError storeError(const pst::Error& e)
{
    const std::uint32_t code = (e.kind() == pst::Error::Kind::Corrupt || e.kind() == pst::Error::Kind::Unsupported)
                                   ? MAPI_E_CORRUPT_DATA
                               : e.kind() == pst::Error::Kind::Io ? MAPI_E_DISK_ERROR
                                                                  : E_FAIL;
    return EOleSysError(QString::fromStdString(e.what()), code);
}

// Both pointers refer to string literals, which live as long as the program, so the struct is
// copied freely and frees nothing.
struct DefaultFolderInfo {
    const char16_t* name;
    const char16_t* containerClass;
};

// The name's own bytes: toStdString() would turn a byte that is not UTF-8
// into "?" and so open or make another file.
std::filesystem::path storePath(const QString& name)
{
    return sys::EncodeFileName(name).toStdString();
}

DefaultFolderInfo defaultFolderInfo(DefaultFolder kind)
{
    switch (kind) {
    case DefaultFolder::Calendar:
        return {u"Calendar", u"IPF.Appointment"};
    case DefaultFolder::Contacts:
        return {u"Contacts", u"IPF.Contact"};
    // Inbox leaves the switch for the last return, which also answers for a value outside the
    // enumerators.
    case DefaultFolder::Inbox:
        break;
    }
    return {u"Inbox", u"IPF.Note"};
}

}  // namespace

// If a step throws, the destructor body does not run, but the members already built are destroyed,
// so a lock taken here is released.
PstStore::PstStore(const QString& path, const QString& displayName)
{
    try {
        const std::filesystem::path file = storePath(path);
        // completeBaseName() cuts only the last suffix: "mail.2020.pst" gives "mail.2020". The
        // name is used only for a new store; an existing one keeps its own.
        const QString name = displayName.isEmpty() ? QFileInfo(path).completeBaseName() : displayName;
        if (std::filesystem::exists(file)) {
            // Locked before it is opened, so the store is read only once this object holds it.
            m_lock = std::make_unique<StoreLock>(path);
            m_store = pst::messaging::Store::open(file);
        } else {
            m_store = pst::messaging::Store::create(file, name.toStdU16String());
            m_lock = std::make_unique<StoreLock>(path);
        }
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

void PstStore::writeNewStore(const QString& path, const QString& displayName)
{
    try {
        pst::messaging::Store::createInEmptyFile(storePath(path), displayName.toStdU16String());
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

// An exception leaving a destructor would end the program, so a failed commit is swallowed here;
// callers who need to know of it commit first.
PstStore::~PstStore()
{
    try {
        if (m_uncommitted)
            m_store->commit();
    } catch (...) {
        // The file stays as the last commit left it.
    }
}

void PstStore::setDisplayName(const QString& name)
{
    try {
        m_store->setDisplayName(name.toStdU16String());
    } catch (const pst::Error& e) {
        throw storeError(e);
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
    return {m_store->ipmSubtree().value};
}

// The folder is matched by name alone, so an existing "Calendar" is returned whatever its
// container class. A second call finds the folder the first one added.
Folder PstStore::defaultFolder(DefaultFolder kind)
{
    const DefaultFolderInfo info = defaultFolderInfo(kind);
    const QString name = QString::fromStdU16String(info.name);
    if (auto existing = findFolder(rootFolder(), name))
        return *existing;
    return addFolder(rootFolder(), name, QString::fromStdU16String(info.containerClass));
}

std::optional<Folder> PstStore::findFolder(const Folder& parent, const QString& name) const
{
    try {
        if (auto nid = m_store->findChildFolder(pst::ndb::NodeId(parent.nid), name.toStdU16String()))
            return Folder{nid->value};
        return std::nullopt;
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

Folder PstStore::addFolder(const Folder& parent, const QString& name, const QString& containerClass)
{
    try {
        Folder folder{
            m_store->addFolder(pst::ndb::NodeId(parent.nid), name.toStdU16String(), containerClass.toStdU16String())
                .value};
        // Counts towards the batch but starts no commit: with 499 pending, a new folder makes 500,
        // and the next save commits at 501.
        ++m_uncommitted;
        return folder;
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

std::optional<Folder> PstStore::roleFolder(FolderRole role) const
{
    if (role != FolderRole::Wastebasket)
        return std::nullopt;
    if (auto nid = m_store->wastebasket())
        return Folder{nid->value};
    return std::nullopt;
}

void PstStore::renameFolder(const Folder& folder, const QString& name)
{
    try {
        m_store->renameFolder(pst::ndb::NodeId(folder.nid), name.toStdU16String());
        ++m_uncommitted;
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

void PstStore::save(const Folder& folder, const Item& item)
{
    try {
        // The draft is only read through the item, which keeps it. The count rises after
        // addMessage returns, so a message that failed is not counted.
        m_store->addMessage(pst::ndb::NodeId(folder.nid), *item.m_draft);
        ++m_uncommitted;
        maybeCommit();
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

// Lets pst::Error through for save() to translate. The test is >= because added and renamed
// folders can carry the count past the limit between saves.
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
        // Reset only after success: when a commit throws, the pending count stays and the
        // destructor tries once more.
        m_uncommitted = 0;
    } catch (const pst::Error& e) {
        throw storeError(e);
    }
}

}  // namespace rdo
