/*
 * Follows a key's property path from the table's options object and, if it ends at an enumeration,
 * keeps the member names and values. Add then translates alias names through that list, or passes
 * the value on unchanged when there is none. The lookup happens once, in the constructor, so the
 * table must have its options object by then.
 */
#include "options/cmdline/xml_property_format.h"

#include "foundation/format/html_encode.h"
#include "options/cmdline/command_keys.h"
#include "options/custom_properties.h"
#include "options/property_text.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <algorithm>

namespace options {

namespace {

// QMetaObject's own indexOfProperty is case-sensitive, hence the loop over the names.
int propertyIndex(const QObject& object, const QString& name)
{
    const QMetaObject* mo = object.metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        if (name.compare(QLatin1StringView(mo->property(i).name()), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The object a property path leads to and the path's last part: object
// properties are followed, nested option objects found by name; a part of
// any other kind ends the walk.
QPair<QObject*, QString> resolve(QObject* options, const QString& path)
{
    const QStringList parts = path.split(u'.');
    QObject* current = options;
    for (qsizetype i = 0; current && i + 1 < parts.size(); ++i) {
        const int index = propertyIndex(*current, parts.at(i));
        if (index >= 0) {
            const QMetaProperty property = current->metaObject()->property(index);
            if (!IsObjectProperty(property))
                break;
            current = property.read(current).value<QObject*>();
        } else if (auto* nesting = qobject_cast<TCustomProperties*>(current)) {
            if (QObject* nested = nesting->FindProperty(parts.at(i)))
                current = nested;
            else
                break;
        } else {
            break;
        }
    }
    return {current, parts.last()};
}

}  // namespace

TXMLPropertyFormat::TXMLPropertyFormat(const TCommandKeys& owner, const QString& propName, const QString& source)
{
    QPair<QObject*, QString> target = resolve(owner.Owner(), propName);
    // The object is null only if an object property on the way holds null or the table has no
    // options. An unknown part still yields the object reached so far, and source is not tried
    // then.
    if (!target.first && !source.isEmpty())
        target = resolve(owner.Owner(), source);
    if (!target.first)
        return;
    const int index = propertyIndex(*target.first, target.second);
    if (index < 0)
        return;
    const QMetaProperty property = target.first->metaObject()->property(index);
    if (!property.isEnumType() || property.isFlagType())
        return;
    const QMetaEnum e = property.enumerator();
    QList<QPair<QString, int>> values;
    for (int i = 0; i < e.keyCount(); ++i)
        values.append({QString::fromLatin1(e.key(i)), e.value(i)});
    // A stable sort keeps members that share a value in declaration order.
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    FValues = values;
}

void TXMLPropertyFormat::Add(const QVariant& value, const QString& longName, const QString& shortName,
                             const QString& description)
{
    const QString encoded = foundation::escapeMarkup(description);
    if (!FValues) {
        TPropertyFormat::Add(value, longName, shortName, encoded);
        return;
    }
    const QString name = value.toString();
    for (const auto& member : *FValues) {
        // If a member poWide has the value 1, the alias value "powide" is stored as the number 1;
        // a name that matches no member adds nothing.
        if (member.first.compare(name, Qt::CaseInsensitive) == 0) {
            TPropertyFormat::Add(member.second, longName, shortName, encoded);
            return;
        }
    }
}

}  // namespace options
