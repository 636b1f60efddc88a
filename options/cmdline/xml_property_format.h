#pragma once
// Value aliases defined by the scheme. For a key bound to an enumeration the
// alias values are member names, stored as the members' values; an alias
// whose value names no member is left out. The aliases of the convert-type
// key "c" are a format of their own kind.

#include "options/cmdline/property_format.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace options {

class TCommandKeys;

class TXMLPropertyFormat : public TPropertyFormat {
public:
    // propName: the key's property path, resolved from the table's options;
    // source: a second path for the member names when propName leads nowhere.
    TXMLPropertyFormat(const TCommandKeys& owner, const QString& propName, const QString& source);

    // The description is HTML-encoded; with member names the value is looked
    // up among them.
    void Add(const QVariant& value, const QString& longName, const QString& shortName,
             const QString& description) override;

    // The member names with their values, from the lowest value; none when
    // the property is no enumeration.
    const std::optional<QList<QPair<QString, int>>>& Values() const { return FValues; }

private:
    std::optional<QList<QPair<QString, int>>> FValues;
};

class TConverterPropertyFormat : public TPropertyFormat {};

}  // namespace options
