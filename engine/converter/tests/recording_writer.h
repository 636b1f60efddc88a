#pragma once
// A PST writer that records what the converter hands it, as text lines, and
// fails on cue.

#include "engine/writer/pst_import.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace converter_test {

struct RecordedMail {
    QString folder;
    QStringList lines;
    engine::TPSTRecipients recipients;
    engine::TPSTFields fields;
    QStringList attachNames;
    rdo::SourceItem source;  // empty when none was handed over
};

struct WriterLog {
    // "folder Inbox IPF.Note", "mail Inbox", "close", ...; the levels of a
    // folder path are joined with " > ".
    QStringList events;
    std::vector<RecordedMail> mails;
    std::vector<RecordedMail> appointments;  // lines empty
    std::vector<RecordedMail> contacts;      // lines: the contact text's lines
    std::vector<QString> folderPaths;        // by folder handle (node id value)
    // Called before each AddMail with its 1-based number; may throw.
    std::function<void(int)> beforeMail;
    int mailCount = 0;
};

class RecordingWriter final : public engine::IPSTWriter {
public:
    explicit RecordingWriter(std::shared_ptr<WriterLog> log);
    rdo::Folder GetRoot() override;
    rdo::Folder AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) override;
    rdo::Folder AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType) override;
    void AddMail(const rdo::Folder& Folder, const QStringList& Lines, const engine::TPSTRecipients& Recipients,
                 const engine::TPSTFields& Fields, engine::IPSTAttaches* Attaches,
                 const rdo::SourceItem* Source) override;
    void AddContact(const rdo::Folder* Folder, const QString& Contact, engine::IPSTAttaches* Attaches,
                    const rdo::SourceItem* Source) override;
    void AddAppointment(const rdo::Folder* Folder, const engine::TPSTFields& Fields,
                        const engine::TPSTRecipients& Recipients, engine::IPSTAttaches* Attaches,
                        const rdo::SourceItem* Source) override;
    void Close() override;

private:
    QString pathOf(const rdo::Folder* folder) const;
    // File names; "(message)" for an attached mail.
    static QStringList attachNamesOf(engine::IPSTAttaches* attaches);
    rdo::Folder addLevels(const rdo::Folder& parent, const QStringList& names, const QString& folderType);
    std::shared_ptr<WriterLog> m_log;
};

}  // namespace converter_test
