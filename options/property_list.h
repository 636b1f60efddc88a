#pragma once
// The saved-property list of an options class: the published properties in
// the order they are saved (a class's own first, then its ancestors', each in
// declaration order), each nested option group with a list of its own.
// Lists are built once per class and ignore list and kept for the process.

#include "foundation/xml/xml_ini.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace options {

struct TPropertyEntry;
using TPropertyList = QList<TPropertyEntry>;

struct TPropertyEntry {
    QByteArray name;
    // For a nested group that is not itself an options object.
    std::shared_ptr<const TPropertyList> nested;
};

class TCustomProperties;

// The list of an options object's class with its ignore list (";"-separated,
// compared without regard to case).
std::shared_ptr<const TPropertyList> BuildPropertyList(const TCustomProperties& options);

// The list of any option group: every writable property and every nested group.
std::shared_ptr<const TPropertyList> ListPersistentProperties(const QObject& object);

// Writes each listed property under the current key, nested groups under
// sub-keys named after them; the current key is restored after each. A store
// that fails to write throws foundation::Error.
void WritePropertyList(foundation::IXMLIni& ini, const TPropertyList& list, const QObject& object);
// Reads them back; missing or unreadable values leave their property as it is.
void ReadPropertyList(foundation::IXMLIni& ini, const TPropertyList& list, QObject& object);

// Copies the listed values of source into target through their stored forms,
// as a save followed by a load would.
void CopyPropertyList(const TPropertyList& list, const QObject& source, QObject& target);

}  // namespace options
