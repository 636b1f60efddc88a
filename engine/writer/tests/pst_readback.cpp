/*
 * Opens a PST with libpff and hands its content out as Qt values. PstReadback walks folder names
 * down from the root and wraps the messages it finds; from a message the way leads to recipients,
 * attachments and a mail inside an attachment. The wrapped items share one PffFile, so results
 * stay usable after the PstReadback is gone. A property or body that is missing or cannot be
 * converted comes back as nullopt, while a file that does not open, an unknown folder or a counted
 * item that cannot be fetched throws std::runtime_error.
 */
#include "engine/writer/tests/pst_readback.h"

#include "engine/ost/pff_error_text.h"
#include "engine/ost/pff_handles.h"

#include <stdexcept>
#include <string>

namespace writer_test {

const QUuid kPsetidAddress{0x00062004, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const QUuid kPsetidAppointment{0x00062002, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

namespace {

using engine::ErrorSlot;

std::string errorText(const ErrorSlot& error)
{
    return engine::libraryErrorText(error.get()).toStdString();
}

struct RecordSet {
    libpff_record_set_t* set = nullptr;
    ~RecordSet()
    {
        if (set)
            libpff_record_set_free(&set, nullptr);
    }
};

// Frees the handle on whichever return path is taken. The struct is passed by reference, since a
// copy would free the same handle twice.
struct RecordEntry {
    libpff_record_entry_t* entry = nullptr;
    ~RecordEntry()
    {
        if (entry)
            libpff_record_entry_free(&entry, nullptr);
    }
};

// Needs 16 bytes. For example 04 20 06 00 gives 0x00062004, the first field of kPsetidAddress.
// b[3] is cast before the shift so that a high bit does not land in the sign of an int.
QUuid uuidOf(const uint8_t* b)
{
    // Stored as a Windows GUID: the first three fields little-endian.
    return QUuid(uint(b[0] | b[1] << 8 | b[2] << 16 | uint(b[3]) << 24), ushort(b[4] | b[5] << 8),
                 ushort(b[6] | b[7] << 8), b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

}  // namespace

struct PffFile {
    libpff_file_t* file = nullptr;
    ~PffFile()
    {
        if (file) {
            libpff_file_close(file, nullptr);
            libpff_file_free(&file, nullptr);
        }
    }
};

struct PffItem {
    std::shared_ptr<PffFile> file;  // kept open as long as any item lives
    // Declared after file and so destroyed before it; in the other order the last item would be
    // freed after its file was closed.
    engine::PffItemPtr item;
};

namespace {

// Takes ownership of the raw item: the caller must neither free it nor wrap it again.
std::shared_ptr<PffItem> wrap(const std::shared_ptr<PffFile>& file, libpff_item_t* item)
{
    auto p = std::make_shared<PffItem>();
    p->file = file;
    p->item.reset(item);
    return p;
}

// The entry with that id in the record set, or null. With `set`, a named
// entry whose property set differs counts as missing.
bool findEntry(const PffItem& item, int recordSet, std::uint32_t id, RecordEntry& out, const QUuid* set = nullptr)
{
    ErrorSlot error;
    RecordSet records;
    // libpff returns 1 for success; 0 for not found and -1 for an error both count as missing
    // here.
    if (libpff_item_get_record_set_by_index(item.item.get(), recordSet, &records.set, error.out()) != 1)
        return false;
    // An entry matches whatever its value type, so a value of the wrong type gets this far and it
    // is left to the conversion in the caller to refuse it.
    if (libpff_record_set_get_entry_by_type(records.set, id, 0, &out.entry,
                                            LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE, error.out()) != 1)
        return false;
    if (!set)
        return true;
    libpff_name_to_id_map_entry_t* name = nullptr;
    // An entry without a name mapping is no named property, so it cannot belong to the set asked
    // for.
    if (libpff_record_entry_get_name_to_id_map_entry(out.entry, &name, error.out()) != 1 || !name)
        return false;
    uint8_t guid[16] = {};
    const bool same = libpff_name_to_id_map_entry_get_guid(name, guid, sizeof guid, error.out()) == 1 &&
                      uuidOf(guid) == *set;
    // The map entry belongs to the file; libpff gives no free for it.
    return same;
}

std::optional<QString> textOf(libpff_record_entry_t* entry)
{
    ErrorSlot error;
    size_t size = 0;
    if (libpff_record_entry_get_data_as_utf16_string_size(entry, &size, error.out()) != 1)
        return std::nullopt;
    // A property that is there but empty gives an empty string, which callers can tell from
    // nullopt.
    if (size == 0)
        return QString();
    std::vector<uint16_t> buffer(size, 0);
    if (libpff_record_entry_get_data_as_utf16_string(entry, buffer.data(), size, error.out()) != 1)
        return std::nullopt;
    // size counts UTF-16 units with the terminating NUL: "Sub" has size 4, and 3 units are kept.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), qsizetype(size - 1));
}

// The raw FILETIME, in 100-nanosecond steps, so tests compare exact values and no time zone comes
// in.
std::optional<std::uint64_t> filetimeOf(libpff_record_entry_t* entry)
{
    ErrorSlot error;
    uint64_t value = 0;
    if (libpff_record_entry_get_data_as_filetime(entry, &value, error.out()) != 1)
        return std::nullopt;
    return value;
}

std::optional<bool> booleanOf(libpff_record_entry_t* entry)
{
    ErrorSlot error;
    uint8_t value = 0;
    if (libpff_record_entry_get_data_as_boolean(entry, &value, error.out()) != 1)
        return std::nullopt;
    return value != 0;
}

using BodySize = int (*)(libpff_item_t*, size_t*, libpff_error_t**);
using BodyRead = int (*)(libpff_item_t*, uint8_t*, size_t, libpff_error_t**);

// A body through libpff's message getters (UTF-8 with a terminating NUL).
std::optional<QByteArray> bodyOf(libpff_item_t* item, BodySize sizeOf, BodyRead read)
{
    ErrorSlot error;
    size_t size = 0;
    if (sizeOf(item, &size, error.out()) != 1)
        return std::nullopt;
    QByteArray data(qsizetype(size), '\0');
    if (size && read(item, reinterpret_cast<uint8_t*>(data.data()), size, error.out()) != 1)
        return std::nullopt;
    // Takes off one NUL, the terminator; rtfBody() removes the further ones itself.
    if (!data.isEmpty() && data.back() == '\0')
        data.chop(1);
    return data;
}

}  // namespace

// recordSet selects the row: attachments use 0, recipients share one item and differ in this
// index.
ReadProperties::ReadProperties(std::shared_ptr<PffItem> item, int recordSet)
    : m_item(std::move(item)), m_recordSet(recordSet)
{
}

bool ReadProperties::has(std::uint32_t id) const
{
    RecordEntry e;
    return findEntry(*m_item, m_recordSet, id, e);
}

std::optional<QString> ReadProperties::text(std::uint32_t id) const
{
    RecordEntry e;
    return findEntry(*m_item, m_recordSet, id, e) ? textOf(e.entry) : std::nullopt;
}

std::optional<QString> ReadProperties::text(const NamedId& name) const
{
    RecordEntry e;
    return findEntry(*m_item, m_recordSet, name.lid, e, &name.set) ? textOf(e.entry) : std::nullopt;
}

// The stored bytes as they are: a terminating NUL stays in, and the mail test's expected values
// include it.
std::optional<QByteArray> ReadProperties::binary(std::uint32_t id) const
{
    RecordEntry e;
    if (!findEntry(*m_item, m_recordSet, id, e))
        return std::nullopt;
    ErrorSlot error;
    size_t size = 0;
    if (libpff_record_entry_get_data_size(e.entry, &size, error.out()) != 1)
        return std::nullopt;
    QByteArray data(qsizetype(size), '\0');
    if (size && libpff_record_entry_get_data(e.entry, reinterpret_cast<uint8_t*>(data.data()), size, error.out()) != 1)
        return std::nullopt;
    return data;
}

std::optional<std::uint32_t> ReadProperties::int32(std::uint32_t id) const
{
    RecordEntry e;
    if (!findEntry(*m_item, m_recordSet, id, e))
        return std::nullopt;
    ErrorSlot error;
    uint32_t value = 0;
    if (libpff_record_entry_get_data_as_32bit_integer(e.entry, &value, error.out()) != 1)
        return std::nullopt;
    return value;
}

std::optional<bool> ReadProperties::boolean(std::uint32_t id) const
{
    RecordEntry e;
    return findEntry(*m_item, m_recordSet, id, e) ? booleanOf(e.entry) : std::nullopt;
}

std::optional<bool> ReadProperties::boolean(const NamedId& name) const
{
    RecordEntry e;
    return findEntry(*m_item, m_recordSet, name.lid, e, &name.set) ? booleanOf(e.entry) : std::nullopt;
}

std::optional<std::uint64_t> ReadProperties::filetime(std::uint32_t id) const
{
    RecordEntry e;
    return findEntry(*m_item, m_recordSet, id, e) ? filetimeOf(e.entry) : std::nullopt;
}

std::optional<std::uint64_t> ReadProperties::filetime(const NamedId& name) const
{
    RecordEntry e;
    return findEntry(*m_item, m_recordSet, name.lid, e, &name.set) ? filetimeOf(e.entry) : std::nullopt;
}

// Borrowed: the handle stays owned by m_item and is valid only while an object sharing that item
// lives.
libpff_item_t* ReadProperties::item() const
{
    return m_item->item.get();
}

QByteArray ReadAttachment::data() const
{
    ErrorSlot error;
    size64_t size = 0;
    // Without a data size the result is empty, the same as for an attachment of 0 bytes.
    if (libpff_attachment_get_data_size(m_item->item.get(), &size, error.out()) != 1)
        return {};
    QByteArray data(qsizetype(size), '\0');
    size_t done = 0;
    // One call may give fewer bytes than asked for, so reading goes on behind what is there. 0
    // before the end counts as failure like -1; otherwise the loop would not finish.
    while (done < size) {
        const ssize_t n = libpff_attachment_data_read_buffer(
            m_item->item.get(), reinterpret_cast<uint8_t*>(data.data()) + done, size_t(size) - done, error.out());
        if (n <= 0)
            throw std::runtime_error("libpff: reading attachment data failed: " + errorText(error));
        done += size_t(n);
    }
    return data;
}

std::optional<ReadMessage> ReadAttachment::embedded() const
{
    ErrorSlot error;
    int type = 0;
    libpff_item_t* message = nullptr;
    // The type is asked first, so the item is fetched only from an attachment that holds one;
    // plain data gives nullopt.
    if (libpff_attachment_get_type(m_item->item.get(), &type, error.out()) != 1 ||
        type != LIBPFF_ATTACHMENT_TYPE_ITEM ||
        libpff_attachment_get_item(m_item->item.get(), &message, error.out()) != 1)
        return std::nullopt;
    return ReadMessage(wrap(m_item->file, message));
}

std::optional<QString> ReadMessage::plainBody() const
{
    auto body = bodyOf(m_item->item.get(), libpff_message_get_plain_text_body_size, libpff_message_get_plain_text_body);
    if (!body)
        return std::nullopt;
    return QString::fromUtf8(*body);
}

std::optional<QByteArray> ReadMessage::htmlBody() const
{
    return bodyOf(m_item->item.get(), libpff_message_get_html_body_size, libpff_message_get_html_body);
}

std::optional<QByteArray> ReadMessage::rtfBody() const
{
    // libpff ends the decompressed RTF with NULs of its own (also on
    // Outlook's files); RTF text never ends in one.
    auto rtf = bodyOf(m_item->item.get(), libpff_message_get_rtf_body_size, libpff_message_get_rtf_body);
    while (rtf && !rtf->isEmpty() && rtf->back() == '\0')
        rtf->chop(1);
    return rtf;
}

// libpff gives the recipients as one item with a record set for each recipient. The rows share
// that item and differ in the index, and a mail without a recipient table gives an empty list.
std::vector<ReadProperties> ReadMessage::recipients() const
{
    ErrorSlot error;
    libpff_item_t* recipients = nullptr;
    if (libpff_message_get_recipients(m_item->item.get(), &recipients, error.out()) != 1 || !recipients)
        return {};
    auto item = wrap(m_item->file, recipients);
    int count = 0;
    libpff_item_get_number_of_record_sets(recipients, &count, error.out());
    std::vector<ReadProperties> rows;
    for (int i = 0; i < count; ++i)
        rows.emplace_back(item, i);
    return rows;
}

std::vector<ReadAttachment> ReadMessage::attachments() const
{
    ErrorSlot error;
    int count = 0;
    // No count means no attachments, but a counted one that cannot be fetched throws, so a damaged
    // entry does not pass as a shorter list.
    if (libpff_message_get_number_of_attachments(m_item->item.get(), &count, error.out()) != 1)
        return {};
    std::vector<ReadAttachment> list;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* attachment = nullptr;
        if (libpff_message_get_attachment(m_item->item.get(), i, &attachment, error.out()) != 1)
            throw std::runtime_error("libpff: attachment " + std::to_string(i) + ": " + errorText(error));
        list.emplace_back(wrap(m_item->file, attachment), 0);
    }
    return list;
}

PstReadback::PstReadback(const std::filesystem::path& file) : m_file(std::make_shared<PffFile>())
{
    ErrorSlot error;
    if (libpff_file_initialize(&m_file->file, error.out()) != 1 ||
        libpff_file_open(m_file->file, file.c_str(), LIBPFF_OPEN_READ, error.out()) != 1) {
        const std::string text = errorText(error);
        // The open never succeeded, so there is only a free and no close. It also sets the pointer
        // to null, which keeps ~PffFile from freeing it again when the constructor throws.
        if (m_file->file)
            libpff_file_free(&m_file->file, nullptr);
        throw std::runtime_error("libpff cannot open " + file.string() + ": " + text);
    }
}

PstReadback::~PstReadback() = default;

namespace {

QString folderNameOf(libpff_item_t* folder)
{
    ErrorSlot error;
    size_t size = 0;
    if (libpff_folder_get_utf8_name_size(folder, &size, error.out()) != 1 || size == 0)
        return {};
    QByteArray name(qsizetype(size), '\0');
    if (libpff_folder_get_utf8_name(folder, reinterpret_cast<uint8_t*>(name.data()), size, error.out()) != 1)
        return {};
    // constData() is read up to the first NUL, so the terminator counted in size does not become
    // part of the name.
    return QString::fromUtf8(name.constData());
}

}  // namespace

namespace {

// The sub-folders of a folder, each with its name.
std::vector<std::pair<QString, std::shared_ptr<PffItem>>> subFolders(const std::shared_ptr<PffFile>& file,
                                                                     libpff_item_t* folder)
{
    ErrorSlot error;
    int count = 0;
    libpff_folder_get_number_of_sub_folders(folder, &count, error.out());
    std::vector<std::pair<QString, std::shared_ptr<PffItem>>> list;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_folder_get_sub_folder(folder, i, &sub, error.out()) != 1)
            throw std::runtime_error("libpff: sub-folder " + std::to_string(i) + ": " + errorText(error));
        auto item = wrap(file, sub);
        list.emplace_back(folderNameOf(sub), std::move(item));
    }
    return list;
}

}  // namespace

std::optional<QString> PstReadback::storeDisplayName() const
{
    ErrorSlot error;
    libpff_item_t* store = nullptr;
    if (libpff_file_get_message_store(m_file->file, &store, error.out()) != 1)
        return std::nullopt;
    return ReadProperties(wrap(m_file, store), 0).text(0x3001);
}

// Walks from the root one name at a time: {kTop, "Inbox"} goes root, kTop, Inbox, and an empty
// path gives the root itself. Names are compared exactly, so "INBOX" does not find "Inbox",
// although the writer accepts any letter case.
std::shared_ptr<PffItem> PstReadback::folder(const QStringList& path) const
{
    ErrorSlot error;
    libpff_item_t* root = nullptr;
    if (libpff_file_get_root_folder(m_file->file, &root, error.out()) != 1)
        throw std::runtime_error("libpff: no root folder: " + errorText(error));
    auto current = wrap(m_file, root);
    for (const QString& name : path) {
        std::shared_ptr<PffItem> next;
        for (auto& [subName, sub] : subFolders(m_file, current->item.get())) {
            if (subName == name) {
                // Copies the shared pointer, so the folder outlives the list it was found in.
                next = sub;
                break;
            }
        }
        if (!next)
            throw std::runtime_error("no folder \"" + path.join(u'/').toStdString() + "\"");
        current = next;
    }
    return current;
}

QStringList PstReadback::folderNames(const QStringList& path) const
{
    QStringList names;
    // The temporary from folder() lives until subFolders() has returned, and the list it returns
    // lives for the loop.
    for (const auto& [name, sub] : subFolders(m_file, folder(path)->item.get()))
        names.append(name);
    return names;
}

std::vector<ReadMessage> PstReadback::messages(const QStringList& path) const
{
    // Held in a local because the loop below keeps using its raw item pointer.
    auto parent = folder(path);
    ErrorSlot error;
    int count = 0;
    libpff_folder_get_number_of_sub_messages(parent->item.get(), &count, error.out());
    std::vector<ReadMessage> list;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* message = nullptr;
        if (libpff_folder_get_sub_message(parent->item.get(), i, &message, error.out()) != 1)
            throw std::runtime_error("libpff: message " + std::to_string(i) + ": " + errorText(error));
        list.emplace_back(wrap(m_file, message));
    }
    return list;
}

}  // namespace writer_test
