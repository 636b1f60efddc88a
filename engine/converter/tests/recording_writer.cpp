/*
 * Stands in for a real PST writer by turning each call into a text event and, for items, a record
 * of the arguments. Everything goes into a WriterLog held by shared pointer, so a test can read it
 * after the writer is gone. A folder handle is an index into the log's folderPaths: adding a
 * folder appends its path and returns the index, and later calls look the path up again.
 */
#include "engine/converter/tests/recording_writer.h"

namespace converter_test {

RecordingWriter::RecordingWriter(std::shared_ptr<WriterLog> log) : m_log(std::move(log))
{
    // Handle 0 must be the root, as GetRoot returns it unchecked. A log that already has paths is
    // left alone, so a second writer on it keeps the earlier handles valid.
    if (m_log->folderPaths.empty())
        m_log->folderPaths.push_back(QString());  // the root
}

QString RecordingWriter::pathOf(const rdo::Folder* folder) const
{
    if (!folder)
        return QStringLiteral("(default)");
    // A handle that this log never gave out makes at() throw std::out_of_range.
    return m_log->folderPaths.at(folder->nid);
}

rdo::Folder RecordingWriter::GetRoot()
{
    return rdo::Folder{0};
}

// Names {"A", "B"} under "Inbox" give one event and one handle for "Inbox > A > B"; the level
// "Inbox > A" gets none. Adding the same path twice gives two handles.
rdo::Folder RecordingWriter::addLevels(const rdo::Folder& parent, const QStringList& names, const QString& folderType)
{
    QString path = pathOf(&parent);
    for (const QString& name : names)
        path += (path.isEmpty() ? QString() : QStringLiteral(" > ")) + name;
    m_log->events.append(QStringLiteral("folder %1 %2").arg(path, folderType));
    m_log->folderPaths.push_back(path);
    return rdo::Folder{std::uint32_t(m_log->folderPaths.size() - 1)};
}

rdo::Folder RecordingWriter::AddFolder(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    // A backslash separates levels here and empty parts are dropped, whereas AddFolderLevel keeps
    // the whole name as one level.
    return addLevels(Parent, Name.split(QLatin1Char('\\'), Qt::SkipEmptyParts), FolderType);
}

rdo::Folder RecordingWriter::AddFolderLevel(const rdo::Folder& Parent, const QString& Name, const QString& FolderType)
{
    return addLevels(Parent, {Name}, FolderType);
}

void RecordingWriter::AddMail(const rdo::Folder& Folder, const QStringList& Lines,
                              const engine::TPSTRecipients& Recipients, const engine::TPSTFields& Fields,
                              engine::IPSTAttaches* Attaches, const rdo::SourceItem* Source)
{
    // Counted before the callback, so the first mail is number 1. If beforeMail throws, the mail
    // stays counted but leaves no event and no record.
    ++m_log->mailCount;
    if (m_log->beforeMail)
        m_log->beforeMail(m_log->mailCount);
    RecordedMail mail{
        pathOf(&Folder), Lines, Recipients, Fields, attachNamesOf(Attaches), Source ? *Source : rdo::SourceItem{}};
    // Reads mail.folder, so it has to come before the move below.
    m_log->events.append(QStringLiteral("mail %1").arg(mail.folder));
    m_log->mails.push_back(std::move(mail));
}

void RecordingWriter::AddContact(const rdo::Folder* Folder, const QString& Contact, engine::IPSTAttaches* Attaches,
                                 const rdo::SourceItem* Source)
{
    // Blank lines of the contact text are dropped; recipients and fields stay empty.
    RecordedMail contact{pathOf(Folder),
                         Contact.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                         {},
                         {},
                         attachNamesOf(Attaches),
                         Source ? *Source : rdo::SourceItem{}};
    m_log->events.append(QStringLiteral("contact %1").arg(contact.folder));
    m_log->contacts.push_back(std::move(contact));
}

void RecordingWriter::AddAppointment(const rdo::Folder* Folder, const engine::TPSTFields& Fields,
                                     const engine::TPSTRecipients& Recipients, engine::IPSTAttaches* Attaches,
                                     const rdo::SourceItem* Source)
{
    RecordedMail appointment{
        pathOf(Folder), {}, Recipients, Fields, attachNamesOf(Attaches), Source ? *Source : rdo::SourceItem{}};
    m_log->events.append(QStringLiteral("appointment %1").arg(appointment.folder));
    m_log->appointments.push_back(std::move(appointment));
}

QStringList RecordingWriter::attachNamesOf(engine::IPSTAttaches* attaches)
{
    QStringList names;
    // A null list gives no names.
    for (int i = 0; attaches && i < attaches->Count(); ++i) {
        const std::shared_ptr<engine::IPSTAttach> a = attaches->GetItem(i);
        names.append(a->EmbeddedMessage() ? QStringLiteral("(message)") : a->FileName());
    }
    return names;
}

void RecordingWriter::Close()
{
    m_log->events.append(QStringLiteral("close"));
}

}  // namespace converter_test
