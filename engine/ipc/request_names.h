#pragma once
// The import server's commands and the names of their values, shared by the
// client that writes requests and the server that reads them.
//
// Beyond the values every request of a command carries, the converter's
// writer hands over more than the plain protocol names; those travel as
// further values of the same kinds:
//   addfolder:       "level" (Boolean): one folder level, the name never split
//   addfolder:       "role" (text, "wastebasket"): the level is the source
//                    store's folder of that role (see IPSTWriter::AddRoleFolder);
//                    missing or unknown: an ordinary folder
//   addmail:         "fields:read" (Boolean), "fields:received" (date-time)
//   addappointment:  "sender", "cc", "bcc" recipients and the attachments
//   addcontact:      "folder:default" (Boolean): the store's default folder
//   addcontact:      the contact's attachments
//   attachments:     "<p>:embedded" (Boolean), "<p>:displayname" (text) and
//                    the attached mail's own values under "<p>:message:";
//                    "<p>:absent" (Boolean) for a slot without attachment and
//                    "<p>:nodata" (Boolean) for data the source cannot give,
//                    so that positions pair with the source's attachments
//   addmail, addcontact, addappointment:
//                    "source" (stream): the source item's own properties in
//                    their serialized form; each recipient's row and each
//                    attachment's properties travel in its record
//                    (list_records.h), an attached mail's own "source" among
//                    its values
// Two further commands of the converter's writer, each answered "ok":
//   "commit":        makes what was added durable, before the converter
//                    reports a folder converted
//   "storename":     "name" (text): the source store's name for a store
//                    the server made
// A reply with an "error" may carry "errorcode" (cardinal): the store's
// error code, so that the client raises the writer's error as it was. A
// reply with an empty id and an "error", sent before any request, refuses
// the connection.

#include "platform/rdo/session.h"

#include <QByteArray>
#include <QString>

namespace engine::request {

inline const QString kOpenFile = QStringLiteral("openfile");
inline const QString kClose = QStringLiteral("close");
inline const QString kAddFolder = QStringLiteral("addfolder");
inline const QString kAddMail = QStringLiteral("addmail");
inline const QString kAddContact = QStringLiteral("addcontact");
inline const QString kAddAppointment = QStringLiteral("addappointment");
inline const QString kAlive = QStringLiteral("alive");
inline const QString kCommit = QStringLiteral("commit");
inline const QString kStoreName = QStringLiteral("storename");

inline const QString kCommand = QStringLiteral("command");
inline const QString kResult = QStringLiteral("result");
inline const QString kError = QStringLiteral("error");
inline const QString kErrorCode = QStringLiteral("errorcode");
inline const QString kOk = QStringLiteral("ok");

inline const QString kPst = QStringLiteral("pst");
inline const QString kRootId = QStringLiteral("root_id");
inline const QString kName = QStringLiteral("name");
inline const QString kType = QStringLiteral("type");
inline const QString kLevel = QStringLiteral("level");
inline const QString kRole = QStringLiteral("role");
inline const QString kFolder = QStringLiteral("folder");
inline const QString kDefaultFolder = QStringLiteral("folder:default");
inline const QString kContact = QStringLiteral("contact");
inline const QString kEml = QStringLiteral("eml");
inline const QString kSender = QStringLiteral("sender");
inline const QString kTo = QStringLiteral("to");
inline const QString kCc = QStringLiteral("cc");
inline const QString kBcc = QStringLiteral("bcc");
inline const QString kAttachments = QStringLiteral("attachments");
inline const QString kSource = QStringLiteral("source");
// Below an attachment's prefix: its identity in the source, by which the
// server pairs it with the source's properties (0 or missing: by position).
inline const QString kSourceIdentity = QStringLiteral(":identity");

// The value of "role" for a folder role; empty for an ordinary folder.
inline QByteArray roleName(rdo::FolderRole role)
{
    return role == rdo::FolderRole::Wastebasket ? QByteArrayLiteral("wastebasket") : QByteArray();
}

// The folder role a "role" value names; an ordinary folder for any other.
inline rdo::FolderRole roleOfName(const QByteArray& name)
{
    return name == roleName(rdo::FolderRole::Wastebasket) ? rdo::FolderRole::Wastebasket : rdo::FolderRole::Ordinary;
}

// An attached mail's values sit below its attachment's prefix this deep at
// most; deeper ones are refused on both sides.
inline constexpr int kMaxEmbeddedDepth = 16;

}  // namespace engine::request
