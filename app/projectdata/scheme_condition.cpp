/*
 * Decides whether a scheme condition holds by reading one property of an object as text and
 * comparing it with the expected word. schemeConditionHolds cuts the condition, propertyText picks
 * the object, which is options itself or one nested in it, and ownPropertyText makes the text. A
 * missing object or property gives an empty text, which equals only an empty expected word.
 */
#include "app/projectdata/scheme_condition.h"

#include "options/custom_properties.h"

#include <QMetaProperty>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

namespace app {

using options::TCustomProperties;

namespace {

// A nested object: as an options object finds it, else a property holding
// an object or a direct child of that name.
const QObject* nestedObject(const QObject& options, const QString& name)
{
    // FindProperty only fills a lookup cache; the options do not change.
    if (auto* properties = qobject_cast<TCustomProperties*>(const_cast<QObject*>(&options)))
        return properties->FindProperty(name);
    const QVariant value = options.property(name.toUtf8().constData());
    // A property that holds a null object does not end the search; the children are still tried by
    // object name.
    if (value.canConvert<QObject*>()) {
        if (QObject* object = value.value<QObject*>())
            return object;
    }
    return options.findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
}

QString ownPropertyText(const QObject& object, const QString& name)
{
    const QMetaObject* meta = object.metaObject();
    // The index covers declared properties only, so a dynamic property reads as empty.
    const int index = meta->indexOfProperty(name.toUtf8().constData());
    if (index < 0)
        return {};
    const QMetaProperty property = meta->property(index);
    const QVariant value = property.read(&object);
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        const int number = value.toInt();
        // Set flags are joined with "|". A number without a key gives a null pointer, which
        // QByteArray turns into an empty text.
        return QString::fromLatin1(enumerator.isFlag() ? enumerator.valueToKeys(number)
                                                       : QByteArray(enumerator.valueToKey(number)));
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

}  // namespace

QString propertyText(const QObject& options, const QString& name)
{
    // Only the first dot splits: "A.B.C" asks object A for a property called "B.C".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return ownPropertyText(options, name);
    const QObject* nested = nestedObject(options, name.left(dot));
    return nested ? ownPropertyText(*nested, name.mid(dot + 1)) : QString();
}

bool schemeConditionHolds(const QString& condition, const QObject& options)
{
    if (condition.isEmpty())
        return true;
    static const QRegularExpression cuts(QStringLiteral("[<=>]+"));
    // "Options.Mode<>fast" gives "Options.Mode" and "fast", as the run "<>" is a single cut.
    // Without an operator there is no second word, and value(1) yields an empty text.
    const QStringList words = condition.split(cuts);
    const QString expected = words.value(1);
    const bool equal = propertyText(options, words.value(0)).compare(expected, Qt::CaseInsensitive) == 0;
    return condition.contains(QLatin1String("<>")) ? !equal : equal;
}

}  // namespace app
