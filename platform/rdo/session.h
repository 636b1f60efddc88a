#pragma once
// The session objects the PST writer talks to, over the PST store: a session
// (where the MAPI bitness check happens), a PST store logged on through it,
// its folders, and items that are filled and then saved into a folder.
//
// Items are saved into the store at once; the store commits them in batches
// and when it is closed, so a folder's tables are written once per batch,
// not once per item. A process killed between commits leaves the file as
// the last commit wrote it.

#include "platform/mapi_tags/contact_fields.h"
#include "platform/rdo/source_item.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace pst::messaging {
class Store;
struct MessageDraft;
class DataSource;
}  // namespace pst::messaging

namespace rdo {

class StoreLock;

// A folder of a store, by its node id there.
struct Folder {
    std::uint32_t nid = 0;
    friend bool operator==(const Folder&, const Folder&) = default;
};

class Item;
class RecipientSource;
class AttachmentSource;

// An attachment's data, read block by block while its item is saved, so
// that a large attachment never sits in memory whole. An item is saved
// once: its attachments' data is read then.
class AttachmentData {
public:
    virtual ~AttachmentData() = default;
    // Fills the front of `buffer` with the bytes after those given so far
    // and says how many it gave, 0 at the end. Nullopt when the rest cannot
    // be read and the attachment is to be left out of the item (the data
    // tells whom it concerns); throwing EOleSysError fails the whole item.
    virtual std::optional<std::size_t> read(std::span<char> buffer) = 0;
};

// What a folder is to its store beyond its name. A new store makes only one
// folder among the user's own itself, its wastebasket; a source's folder of
// that role goes into it, whatever either store calls it.
enum class FolderRole { Ordinary, Wastebasket };

// The kinds of default folder of a store, as MAPI numbers them.
enum class DefaultFolder { Inbox = 6, Calendar = 9, Contacts = 10 };

class PstStore {
public:
    // Opens the Unicode PST at path, creating a new empty store there when
    // no file exists, and holds an exclusive lock on it until destroyed.
    // A new store is named `displayName` (the file's base name when empty).
    // Throws EOleSysError: MAPI_E_CORRUPT_DATA for a file that is no PST
    // this store writes, E_FAIL when it cannot be opened or another writer
    // holds it, MAPI_E_DISK_ERROR when it cannot be written.
    explicit PstStore(const QString& path, const QString& displayName = {});
    ~PstStore();  // commits what was saved; failures there are lost, so call close()
    // Writes a new empty store named `displayName` into the empty file at
    // path (a NewFile's) and commits it. Throws EOleSysError as above.
    static void writeNewStore(const QString& path, const QString& displayName);
    PstStore(const PstStore&) = delete;
    PstStore& operator=(const PstStore&) = delete;

    // The IPM subtree ("Top of Outlook data file").
    Folder rootFolder() const;
    // The default folder of that kind under the IPM subtree, made when missing.
    Folder defaultFolder(DefaultFolder kind);
    // The child of that name, compared without regard to case.
    std::optional<Folder> findFolder(const Folder& parent, const QString& name) const;
    Folder addFolder(const Folder& parent, const QString& name, const QString& containerClass);
    // The store's own folder of that role; nullopt for an ordinary one, or
    // where the store names none.
    std::optional<Folder> roleFolder(FolderRole role) const;
    void renameFolder(const Folder& folder, const QString& name);

    // Writes the item into the folder.
    void save(const Folder& folder, const Item& item);
    // Commits everything saved; throws EOleSysError (MAPI_E_DISK_ERROR) when
    // the file cannot be written. After a failed write nothing more is
    // written: every later call throws that error again.
    void commit();
    void close() { commit(); }
    // Whether the store asks Outlook for a password when opened.
    bool passwordProtected() const;
    // Renames the store; readers show the name as its top folder's.
    void setDisplayName(const QString& name);

private:
    void maybeCommit();

    std::unique_ptr<StoreLock> m_lock;  // outlives m_store, which writes at its end
    std::unique_ptr<pst::messaging::Store> m_store;
    int m_uncommitted = 0;
};

class Session {
public:
    // The stand-in for MAPI: its bitness comes from TARVEL_MAPI_BITS (32 or
    // 64; 0 means MAPI is not installed; unset: the program's own). Throws
    // EOleSysError CO_E_WRONGOSFORAPP when it differs from `programBits`,
    // MAPI_E_NOT_FOUND when MAPI is missing.
    explicit Session(int programBits);

    // A PST store, created when the file does not exist.
    std::unique_ptr<PstStore> logonPstStore(const QString& path);
};

// Whose sent state a carried-over item keeps: a mail keeps the source's
// (a draft stays unsent); other items are written as sent.
enum class SentState { FromSource, Sent };

// A message being filled: mail ("IPM.Note"), contact or appointment.
class Item {
public:
    explicit Item(const QString& messageClass);
    ~Item();
    Item(Item&&) noexcept;
    Item& operator=(Item&&) noexcept;

    // Import of an RFC 822 text (format 1024). Throws EOleSysError when the
    // text is no message or its MIME structure hides its content.
    void importRfc822(const QByteArray& eml);
    void setSent(bool sent);
    void setRead(bool read);
    void setReceivedTime(const QDateTime& time);
    void setSubject(const QString& subject);
    QString subject() const;
    // The sender (and sent-representing) name, address and address type
    // ("EX": an Exchange address book entry).
    void setSender(const QString& name, const QString& address, const QString& addressType);
    // Whether a sender name or address was set (by setSender or the imported text).
    bool hasSender() const;
    void setBody(const QString& text);
    void setHtmlBody(const QString& html);
    // The RTF text, stored compressed; an empty plain body is dropped, so
    // the RTF is the message's body.
    void setRtfBody(const QByteArray& rtf);
    // With `source`, what the attachment the source held has beyond the
    // written data and names is carried over.
    void addAttachment(std::shared_ptr<AttachmentData> data, const QString& fileName, const QString& contentId,
                       const SourceProperties* source = nullptr);
    void addEmbeddedMessage(Item&& message, const QString& displayName, const SourceProperties* source = nullptr);
    // Recipients and attachments read from `source` while the item is saved
    // (attachments after those added one by one). Each recipient takes the
    // source row its feeder paired it with: carryOver() pairs none.
    void addRecipients(std::unique_ptr<RecipientSource> source);
    void addAttachments(std::unique_ptr<AttachmentSource> source);

    // Contacts.
    void setContactText(mapi::ContactField field, const QString& text);
    // The birthday as a date without zone (PidTagBirthday and PidLidBirthdayLocal).
    void setBirthday(const QDateTime& day);
    // The contact's photo: a JPEG attachment marked as the photo.
    void setContactPicture(const QByteArray& jpeg);

    // Appointments.
    void setAppointmentStart(const QDateTime& start);
    void setAppointmentEnd(const QDateTime& end);
    void setLocation(const QString& location);

    // Carries over what the source item holds and this item lacks: its
    // properties (recipients' rows go with addRecipients, attachments' with
    // addAttachment). See carry_over_rules.h for what is left out and where
    // the source's value replaces this item's.
    void carryOver(const SourceItem& source, SentState sent);

    // The draft the store writes, leaving this item an empty one.
    std::unique_ptr<pst::messaging::MessageDraft> takeDraft();

private:
    friend class PstStore;
    void setFlags(std::int32_t flags);
    void addAttachmentData(std::shared_ptr<pst::messaging::DataSource> data, const QString& fileName,
                           const QString& contentId, const SourceProperties* source = nullptr);

    std::unique_ptr<pst::messaging::MessageDraft> m_draft;
    std::int32_t m_flags = 0;
};

// Recipients handed to an item's store one at a time while the item is
// saved (Item::addRecipients): a mail of a hundred thousand recipients holds
// a few of them at a time, not all.
class RecipientSource {
public:
    struct Recipient {
        QString name;
        QString address;
        QString addressType;
        int recipientType = 1;  // 1 To, 2 Cc, 3 Bcc
        // The source's row of this recipient, carried over onto it; null
        // when there is none.
        std::shared_ptr<const SourceProperties> source;
    };
    virtual ~RecipientSource() = default;
    // The next recipient; nullopt after the last. May throw EOleSysError,
    // which fails the item.
    virtual std::optional<Recipient> next() = 0;
};

// Attachments handed to an item's store one at a time while the item is
// saved (Item::addAttachments), each read, written and let go before the
// next is asked for.
class AttachmentSource {
public:
    struct Attachment {
        // A file's data; null for an attached mail.
        std::shared_ptr<AttachmentData> data;
        // An attached mail, written as an embedded message.
        std::optional<Item> message;
        QString fileName;   // a file's name, or the attached mail's display name
        QString contentId;  // a file's
        // What the source's attachment holds beyond these, carried over;
        // null when there is nothing.
        std::shared_ptr<const SourceProperties> source;
    };
    virtual ~AttachmentSource() = default;
    // The next attachment to write; nullopt after the last. One the source
    // cannot deliver is passed over (the source says so where it reports).
    // May throw EOleSysError, which fails the item.
    virtual std::optional<Attachment> next() = 0;
};

}  // namespace rdo
