#pragma once
// The contact field text: how a contact travels from the OST reader to the
// PST writer (in process or as the import server's "contact" value). One line
// per field, key "=" value, keys in the order of TPSTContactField without
// their "pcf" prefix. In a value, CR, LF and backslash are written as "\r",
// "\n" and "\\", so multi-line notes and addresses keep their line breaks.

#include "engine/ost/contact_item.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace engine {

// The key of a field ("DisplayName" for pcfDisplayName).
QString contactFieldKey(TPSTContactField field);
// The field a key names, compared without regard to case.
std::optional<TPSTContactField> contactFieldOfKey(const QString& key);

// The lines of a contact. `field` gives each field's value as
// TPSTContactItem::Field does; a null birthday writes no line.
QStringList ContactToStrings(const std::function<QVariant(TPSTContactField)>& field);
QStringList ContactToStrings(TPSTContactItem& contact);

// One field as read back from the text.
struct ContactFieldValue {
    TPSTContactField field;
    QString text;        // text fields and Notes
    QDateTime birthday;  // pcfBirthday: the Unix time as a date-time, no zone conversion (UTC fields)
    QByteArray picture;  // pcfAvatar: the decoded bytes
};

class EContactText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the text back: CR LF, LF and CR end lines; the key is the text before
// the first "=", the value the rest, unescaped. Lines without "=" and unknown
// keys give nothing; an empty Birthday or Avatar gives nothing. Throws
// EContactText for a Birthday that is not a whole number or an Avatar that is
// not Base64.
QList<ContactFieldValue> ParseContactText(const QString& text);

}  // namespace engine
