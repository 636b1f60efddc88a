#pragma once
// A PST read back through libpff, property by property: the independent
// reading that the writer's round-trip tests compare with. Properties are
// found by their 16-bit id; a named property (id 0x8000 and up) by its long
// id, and its property set is checked against the file's name-to-id map.

#include "engine/ost/libpff_api.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace writer_test {

struct PffFile;
struct PffItem;

// A named property: its long id in a property set.
struct NamedId {
    std::uint32_t lid;
    QUuid set;
};

// PSETID_Address and PSETID_Appointment ([MS-OXPROPS] 1.3.2).
extern const QUuid kPsetidAddress;
extern const QUuid kPsetidAppointment;

// One set of properties: a message, a recipient row or an attachment.
class ReadProperties {
public:
    ReadProperties(std::shared_ptr<PffItem> item, int recordSet);

    bool has(std::uint32_t id) const;
    std::optional<QString> text(std::uint32_t id) const;
    std::optional<QByteArray> binary(std::uint32_t id) const;
    std::optional<std::uint32_t> int32(std::uint32_t id) const;
    std::optional<bool> boolean(std::uint32_t id) const;
    std::optional<std::uint64_t> filetime(std::uint32_t id) const;
    // Absent also when the property's set in the name-to-id map differs.
    std::optional<QString> text(const NamedId& name) const;
    std::optional<bool> boolean(const NamedId& name) const;
    std::optional<std::uint64_t> filetime(const NamedId& name) const;
    // The library's item and record set, for reading every property at once.
    libpff_item_t* item() const;
    int recordSet() const { return m_recordSet; }

protected:
    std::shared_ptr<PffItem> m_item;
    int m_recordSet;
};

class ReadMessage;

class ReadAttachment : public ReadProperties {
public:
    using ReadProperties::ReadProperties;
    // The attachment's data as libpff reads it (by value).
    QByteArray data() const;
    // The attached message, when the attachment is one.
    std::optional<ReadMessage> embedded() const;
};

class ReadMessage : public ReadProperties {
public:
    explicit ReadMessage(std::shared_ptr<PffItem> item) : ReadProperties(std::move(item), 0) {}

    // The bodies as libpff gives them (the RTF decompressed); absent when missing.
    std::optional<QString> plainBody() const;
    std::optional<QByteArray> htmlBody() const;
    std::optional<QByteArray> rtfBody() const;
    std::vector<ReadProperties> recipients() const;
    std::vector<ReadAttachment> attachments() const;
};

class PstReadback {
public:
    // Opens the file; throws std::runtime_error with libpff's text on failure.
    explicit PstReadback(const std::filesystem::path& file);
    ~PstReadback();

    // The names of the sub-folders of the folder at path (names below the
    // root folder, the first being "Top of Outlook data file").
    QStringList folderNames(const QStringList& path) const;
    // The messages of the folder at path in their order; throws when the
    // folder is missing.
    std::vector<ReadMessage> messages(const QStringList& path) const;
    // The message store's PidTagDisplayName, which readers show as the top folder's name.
    std::optional<QString> storeDisplayName() const;

private:
    std::shared_ptr<PffItem> folder(const QStringList& path) const;

    std::shared_ptr<PffFile> m_file;
};

// The IPM subtree's name: the first level of every folder path.
inline const QString kTop = QStringLiteral("Top of Outlook data file");

}  // namespace writer_test
