#pragma once
// The writing side of a conversion: one open destination PST, into which
// folders, mails, contacts and appointments are added. The same class serves
// the converter (in process) and the import server (on request).
//
// Callers hand data in the shapes below: recipients and attachments through
// small interfaces that the converter implements over the OST model and the
// import server over a request. Beside them goes the source item's own
// properties (rdo::SourceItem): what the item built from the rest lacks is
// carried over from it, so the destination holds what the source held.

#include "engine/writer/pst_fields.h"
#include "platform/rdo/session.h"
#include "platform/rdo/source_item.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace engine {

struct TPSTRecipient {
    QString Name;
    QString Address;
    QString AddressType;
    // The source's row of this recipient when the list carries it with the
    // recipient; null: the row is paired from the item's rdo::SourceItem.
    std::shared_ptr<const rdo::SourceProperties> Source = nullptr;
};

class IPSTRecipients {
public:
    virtual ~IPSTRecipients() = default;
    // Nullopt for a recipient the source cannot give after all (the list
    // says why where it reports): it is left out.
    virtual std::optional<TPSTRecipient> GetItem(int index) = 0;
    virtual int Count() = 0;
};

// The recipient at `index` of a list of that PidTagRecipientType and the
// source row it stands for: its own, else the next of its type from
// `pairing` (when given). One left out (nullopt) takes its turn in the
// pairing all the same, so that the recipients after it keep their rows.
struct PairedRecipient {
    TPSTRecipient recipient;
    const rdo::SourceProperties* row = nullptr;
};
std::optional<PairedRecipient> PairRecipient(IPSTRecipients& list, int index, int recipientType,
                                             rdo::RecipientRowPairing* pairing);

struct TPSTRecipients {
    std::shared_ptr<IPSTRecipients> FCC;
    std::shared_ptr<IPSTRecipients> FBCC;
    std::shared_ptr<IPSTRecipients> FTo;
    TPSTRecipient FSender;
};

class IPSTAttaches;

class IPSTAttach {
public:
    virtual ~IPSTAttach() = default;
    virtual QString FileName() = 0;
    virtual QString ContentID() = 0;
    // The attachment's data, positioned at its start; owned by the attachment.
    // It is read as the mail is saved, until read() gives 0; a read that
    // gives -1 fails the mail (or leaves the attachment out, see LeaveOut),
    // so a stream that breaks off is never saved cut short. Null when the
    // source cannot deliver the data (a damaged attachment): the attachment
    // is left out and the rest of the mail written.
    virtual QIODevice* Stream() = 0;
    // The stream broke off part way for this reason: true when the
    // attachment is then left out and the rest of the mail written (the
    // attachment says so where it reports), false when the mail fails.
    virtual bool LeaveOut(const QString& reason)
    {
        (void)reason;
        return false;
    }
    // An attached mail, written as an embedded message rather than as a
    // file: its EML lines, recipients, fields and attachments. Null for an
    // attachment by value.
    struct Embedded {
        QStringList lines;
        TPSTRecipients recipients;
        TPSTFields fields;
        std::shared_ptr<IPSTAttaches> attaches;
        QString displayName;
    };
    virtual std::shared_ptr<Embedded> EmbeddedMessage() { return nullptr; }
    // The attachment's identity in the source (rdo::SourceAttachment::identity)
    // by which its properties are found; 0 when it has none.
    virtual std::uint32_t SourceIdentity() { return 0; }
    // The source's properties of this attachment (an attached mail's whole
    // item among them) when it carries them itself; null: they are paired
    // from the item's rdo::SourceItem by SourceIdentity.
    virtual std::shared_ptr<const rdo::SourceAttachment> OwnSource() { return nullptr; }
};

// Lists of recipients and attachments are read by index while their item is
// written, one element at a time: an element need not be kept once the next
// is asked for, so a list should open each when it is asked for rather than
// hold them all.

class IPSTAttaches {
public:
    virtual ~IPSTAttaches() = default;
    virtual std::shared_ptr<IPSTAttach> GetItem(int index) = 0;
    virtual int Count() = 0;
};

// What the converter needs of a PST writer; TPSTImport is the real one,
// tests and the import-server road put others in its place.
//
// Source: the properties of the item being written, its recipient rows in
// the source's order and its attachments one for one with Attaches (an
// attached mail's own in its SourceAttachment::embedded); null when there
// is nothing to carry over.
class IPSTWriter {
public:
    virtual ~IPSTWriter() = default;
    virtual rdo::Folder GetRoot() = 0;
    virtual rdo::Folder AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) = 0;
    // One level named Name, never split: an OST folder's own name may hold
    // "\" or quotes.
    virtual rdo::Folder AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) = 0;
    // One level for a source folder of that role in its store (its
    // wastebasket): the destination's own folder of the role where it has
    // one, wherever it sits and whatever it is called, named Name in a store
    // this writer made (one that existed before keeps its name); elsewhere
    // as AddFolderLevel.
    virtual rdo::Folder AddRoleFolder(rdo::FolderRole Role, const rdo::Folder& Parent, const QString& Name,
                                      const QString& FolderType)
    {
        (void)Role;
        return AddFolderLevel(Parent, Name, FolderType);
    }
    virtual void AddMail(const rdo::Folder& Folder, const QStringList& Lines, const TPSTRecipients& Recipients,
                         const TPSTFields& Fields, IPSTAttaches* Attaches, const rdo::SourceItem* Source) = 0;
    virtual void AddContact(const rdo::Folder* Folder, const QString& Contact, IPSTAttaches* Attaches,
                            const rdo::SourceItem* Source) = 0;
    virtual void AddAppointment(const rdo::Folder* Folder, const TPSTFields& Fields, const TPSTRecipients& Recipients,
                                IPSTAttaches* Attaches, const rdo::SourceItem* Source) = 0;
    // Makes what was added durable; the converter calls it before it reports
    // a folder as converted. Throws like Close.
    virtual void Commit() {}
    // Whether Outlook asks for a password to open the destination.
    virtual bool PasswordProtected() { return false; }
    // Names the store this writer made for the conversion as the source
    // store is named; a store that existed before keeps its name. A writer
    // that cannot rename keeps the name it gave (the destination's).
    virtual void NameNewStore(const QString& Name) { (void)Name; }
    virtual void Close() = 0;
    // Ends the writing as Close does, for a run that converted nothing: a
    // store this writer made for the run is removed, so that no empty PST
    // is left as if converted. A store that existed before stays. True
    // when a store was removed.
    virtual bool Discard()
    {
        Close();
        return false;
    }
};

class TPSTImport final : public IPSTWriter {
public:
    // Opens the PST at path, creating it when it does not exist (under a
    // temporary name in the same folder, renamed when whole). Throws
    // EOleSysError: CO_E_WRONGOSFORAPP when this process's bitness differs
    // from MAPI's, MAPI_E_NOT_FOUND or E_FILE_NOT_FOUND when MAPI is
    // missing, other codes when the file cannot be opened or created.
    // programBits: the bitness this process declares to MAPI (the import
    // server is the 32-bit program).
    explicit TPSTImport(const QString& path, int programBits = kProgramBits);
    static constexpr int kProgramBits = 64;
    ~TPSTImport();

    // The store's root for the caller's top-level folders (the IPM subtree).
    rdo::Folder GetRoot() override;
    rdo::Folder GetInbox();

    // Splits Name at "\" (empty parts skipped) and finds or creates each
    // level under Parent; returns the last (Parent for an empty Name).
    rdo::Folder AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) override;
    rdo::Folder AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) override;
    rdo::Folder AddRoleFolder(rdo::FolderRole Role, const rdo::Folder& Parent, const QString& Name,
                              const QString& FolderType) override;

    // Lines: the mail's RFC 822 text; Fields: "RTF" (the RTF body, best as
    // the QByteArray read from the source: it is stored as it is), "read"
    // (Boolean), "received" (date-time) when known.
    void AddMail(const rdo::Folder& Folder, const QStringList& Lines, const TPSTRecipients& Recipients,
                 const TPSTFields& Fields, IPSTAttaches* Attaches, const rdo::SourceItem* Source) override;
    // Contact: the contact field text; its attachments as for a mail
    // (Attaches may be null); Folder null: the default contacts folder.
    void AddContact(const rdo::Folder* Folder, const QString& Contact, IPSTAttaches* Attaches,
                    const rdo::SourceItem* Source) override;
    // Fields "subject", "textbody", "htmlbody", "rtfbody", "start", "end",
    // "location"; To, Cc and Bcc recipients; attachments as for a mail
    // (Attaches may be null). Folder null: the default calendar.
    void AddAppointment(const rdo::Folder* Folder, const TPSTFields& Fields, const TPSTRecipients& Recipients,
                        IPSTAttaches* Attaches, const rdo::SourceItem* Source) override;

    // Commits everything written; throws EOleSysError when that fails.
    void Commit() override;
    bool PasswordProtected() override;
    void NameNewStore(const QString& Name) override;
    void Close() override;
    bool Discard() override;

    QString FPSTFileName;

private:
    std::unique_ptr<rdo::Session> FSession;
    std::unique_ptr<rdo::PstStore> FStore;
    bool FNewStore = false;  // made by this writer, not opened
};

}  // namespace engine
