#pragma once
// Typed reads of an item's entries (properties). Every failure gives an empty
// value: a missing property and an unreadable one look the same to callers.
// String sizes come from libpff and are bounded, so a damaged file cannot make
// a read allocate without limit.
//
// Each read from a library item reads that record set from libpff again: what
// takes many values of one item reads its properties once (ItemRecords,
// TPSTItem::records) and uses the overloads that take them.

#include "engine/ost/item_records.h"
#include "engine/ost/libpff_api.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace engine {

// Longest string value read, in UTF-16 units or bytes.
inline constexpr std::size_t kMaxStringEntry = 1 << 20;

// The code page an item's 8-bit strings are in, from its PidTagMessageCodepage,
// else its PidTagMessageLocaleId, else the family of its
// PidTagInternetCodepage; 0 when it declares none of them usefully.
int declaredCodePage(libpff_item_t* item);

// The bytes of an 8-bit string entry up to its terminator, and the code page
// libpff holds for the file (0 when it cannot be known); nullopt when the
// entry is missing, of another type or unreadable.
std::optional<QByteArray> readEntryString8(libpff_item_t* item, int set, std::uint32_t entryType,
                                           int* fileCodePage = nullptr);

// The string readers decode an 8-bit string (an ANSI file's) in the code page
// its item declares; where it declares none, in the file's code page (TPSTFile
// sets that to the store's). No byte of it is dropped.
// nullopt when the entry is missing or cannot be read; a present empty value is "".
std::optional<QString> tryReadEntryUTF16(libpff_item_t* item, int set, std::uint32_t entryType);
// Whether the entry is there but its value cannot be read (damage), as
// opposed to missing.
bool entryUnreadable(libpff_item_t* item, int set, std::uint32_t entryType);
// Whether the entry is there but its value, kept apart from the item's
// properties, could not be read: libpff then reads it as empty.
bool entryDataMissing(libpff_item_t* item, int set, std::uint32_t entryType);
QString ReadEntryUTF16(libpff_item_t* item, int set, std::uint32_t entryType);
QString ReadEntryUTF8(libpff_item_t* item, int set, std::uint32_t entryType);
QByteArray readEntryBinary(libpff_item_t* item, int set, std::uint32_t entryType);
std::optional<bool> readEntryBoolean(libpff_item_t* item, int set, std::uint32_t entryType);
std::optional<std::uint32_t> readEntry32(libpff_item_t* item, int set, std::uint32_t entryType);
std::optional<std::uint64_t> readEntryFiletime(libpff_item_t* item, int set, std::uint32_t entryType);

// The same reads from an item's properties as read once (item_records.h),
// with the answers the library's own look-ups give.
int declaredCodePage(const ItemRecords& item);
std::optional<QByteArray> readEntryString8(const ItemRecords& item, int set, std::uint32_t entryType,
                                           int* fileCodePage = nullptr);
// ownerCodePage: the code page of the message the records belong to, for
// records that declare none of their own (a recipient row, an attachment);
// 0 leaves the file's.
std::optional<QString> tryReadEntryUTF16(const ItemRecords& item, int set, std::uint32_t entryType,
                                         int ownerCodePage = 0);
bool entryUnreadable(const ItemRecords& item, int set, std::uint32_t entryType);
bool entryDataMissing(const ItemRecords& item, int set, std::uint32_t entryType);
QString ReadEntryUTF16(const ItemRecords& item, int set, std::uint32_t entryType, int ownerCodePage = 0);
QString ReadEntryUTF8(const ItemRecords& item, int set, std::uint32_t entryType, int ownerCodePage = 0);
QByteArray readEntryBinary(const ItemRecords& item, int set, std::uint32_t entryType);
std::optional<bool> readEntryBoolean(const ItemRecords& item, int set, std::uint32_t entryType);
std::optional<std::uint32_t> readEntry32(const ItemRecords& item, int set, std::uint32_t entryType);
std::optional<std::uint64_t> readEntryFiletime(const ItemRecords& item, int set, std::uint32_t entryType);
QDateTime ReadEntryDate(const ItemRecords& item, int set, std::uint32_t entryType);

// A UTC FILETIME as a local date-time; invalid for 0 or out of range.
QDateTime filetimeToLocal(std::uint64_t filetime);
// A FILETIME that already holds local wall time (no zone conversion).
QDateTime filetimeAsLocalWallTime(std::uint64_t filetime);

// The property as a local date-time; invalid when missing.
QDateTime ReadEntryDate(libpff_item_t* item, int set, std::uint32_t entryType);

// A subject as stored: a leading U+0001 and the prefix-length character that
// follows it (MS-PST 2.5.3.1.1, PidTagSubject) are removed.
QString subjectText(const QString& stored);

// Leading and trailing blanks and control characters removed.
QString trimmedName(const QString& text);

}  // namespace engine
