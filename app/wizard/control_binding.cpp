/*
 * Copies values between an options object's Qt properties and the controls of a frame, as text
 * entries direct. Loading and saving both parse the entries afresh, sort each property by its
 * kind, and reach a control through the property the property manager names for its class. The two
 * directions must stay mirror images: a control's position in its entry is the enumeration ordinal
 * or the bit number, so the order of names in an entry carries meaning.
 */
#include "app/wizard/control_binding.h"

#include "app/app_error.h"
#include "app/wizard/property_manager.h"
#include "options/custom_properties.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <vector>

namespace app {

using options::TCustomProperties;

namespace {

enum class Kind { Character, Enumeration, Set, Other };

// A property together with the object that holds it, which for a dotted name is the nested object.
// One left at its defaults is not valid and stands for "not found".
struct BoundProperty {
    QObject* owner = nullptr;
    QMetaProperty property;
    bool valid() const { return owner && property.isValid(); }
};

// "Name" on the options, or "Nested.Name" on a nested options object.
BoundProperty findProperty(QObject& options, const QString& name)
{
    BoundProperty bound;
    QObject* owner = &options;
    QString propertyName = name;
    const int dot = name.indexOf(QLatin1Char('.'));
    // Only the first dot splits, so one level of nesting is reached: "A.B" asks the options for A
    // and looks up B there. Options that are not TCustomProperties end as not found.
    if (dot > 0) {
        auto* custom = qobject_cast<TCustomProperties*>(&options);
        owner = custom ? custom->FindProperty(name.left(dot)) : nullptr;
        propertyName = name.mid(dot + 1);
    }
    if (!owner)
        return bound;
    const int index = owner->metaObject()->indexOfProperty(propertyName.toUtf8().constData());
    if (index < 0)
        return bound;
    bound.owner = owner;
    bound.property = owner->metaObject()->property(index);
    return bound;
}

Kind kindOf(const QMetaProperty& property)
{
    // Qt counts a flag type as an enumeration type too, so flags must be tested first; otherwise a
    // set would be handled as a single choice.
    if (property.isFlagType())
        return Kind::Set;
    if (property.isEnumType())
        return Kind::Enumeration;
    if (property.metaType().id() == QMetaType::QChar || property.metaType().id() == QMetaType::Char)
        return Kind::Character;
    return Kind::Other;
}

QString valueProperty(const QWidget& control, TTypeKind kind)
{
    const QString name = PropertyManager().GetDefProp(control, kind);
    // Reading or setting a property the control lacks raises no error in Qt, so a missing default
    // is reported here.
    if (name.isEmpty())
        throw Error(QLatin1String("Default property for class ") + QLatin1String(control.metaObject()->className()) +
                    QLatin1String(" not defined"));
    return name;
}

QVariant readValue(const QWidget& control, TTypeKind kind)
{
    return control.property(valueProperty(control, kind).toUtf8().constData());
}

void writeValue(QWidget& control, TTypeKind kind, const QVariant& value)
{
    control.setProperty(valueProperty(control, kind).toUtf8().constData(), value);
}

// The position of the enumeration's value among its keys (its ordinal).
int ordinalOf(const QMetaEnum& meta, int value)
{
    // Ordinals differ from values when the enumeration has gaps: with the values 0, 5 and 9, value
    // 5 gives 1. Of two keys with the same value the first is found.
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (meta.value(i) == value)
            return i;
    }
    return -1;
}

bool isOn(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool ? value.toBool() : value.toInt() == 1;
}

struct Entry {
    BoundProperty property;
    std::vector<QWidget*> controls;  // null where no control has the name
};

std::vector<Entry> parseEntries(const QStringList& entries, QObject& options, QWidget& frame)
{
    std::vector<Entry> parsed;
    for (const QString& line : entries) {
        const int equals = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" or with nothing before it; a property that is not found is
        // skipped below just as quietly.
        if (equals <= 0)
            continue;
        Entry entry;
        entry.property = findProperty(options, line.left(equals).trimmed());
        if (!entry.property.valid())
            continue;
        // A name that matches no control still takes its place as null, so the controls after it
        // keep their ordinal or bit number.
        for (const QString& name : line.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            entry.controls.push_back(frame.findChild<QWidget*>(name.trimmed()));
        parsed.push_back(std::move(entry));
    }
    return parsed;
}

}  // namespace

void LoadBindings(const QStringList& entries, QObject& options, QWidget& frame)
{
    for (const Entry& entry : parseEntries(entries, options, frame)) {
        const QMetaProperty& property = entry.property.property;
        const QVariant value = property.read(entry.property.owner);
        const QMetaEnum meta = property.enumerator();
        switch (kindOf(property)) {
        case Kind::Character:
            for (QWidget* control : entry.controls)
                if (control)
                    writeValue(*control, TTypeKind::tkChar, QString(value.toChar()));
            break;
        case Kind::Enumeration:
            if (entry.controls.size() > 1) {
                // A value that is not among the keys gives -1, which matches no position, so all
                // these controls are turned off.
                const int ordinal = ordinalOf(meta, value.toInt());
                for (size_t i = 0; i < entry.controls.size(); ++i)
                    if (entry.controls[i])
                        writeValue(*entry.controls[i], TTypeKind::tkInteger, ordinal == static_cast<int>(i));
            } else if (QWidget* control = entry.controls.empty() ? nullptr : entry.controls.front()) {
                writeValue(*control, TTypeKind::tkInteger, ordinalOf(meta, value.toInt()));
            }
            break;
        case Kind::Set:
            // Bit i belongs to control i: value 5 turns on controls 0 and 2. The limit keeps the
            // shift inside a 32-bit number.
            for (size_t i = 0; i < entry.controls.size() && i < 32; ++i)
                if (entry.controls[i])
                    writeValue(*entry.controls[i], TTypeKind::tkInteger, (value.toUInt() & (1u << i)) != 0);
            break;
        case Kind::Other:
            for (QWidget* control : entry.controls)
                if (control)
                    writeValue(*control, TTypeKind::tkUnknown, value);
            break;
        }
    }
}

void SaveBindings(const QStringList& entries, QObject& options, QWidget& frame)
{
    for (const Entry& entry : parseEntries(entries, options, frame)) {
        const QMetaProperty& property = entry.property.property;
        QObject* owner = entry.property.owner;
        const QMetaEnum meta = property.enumerator();
        switch (kindOf(property)) {
        case Kind::Character:
            // Loading fills all the controls of the entry, but only the first is read back. An
            // empty text holds no character, so the option keeps its value.
            if (QWidget* control = entry.controls.empty() ? nullptr : entry.controls.front()) {
                const QString text = readValue(*control, TTypeKind::tkChar).toString();
                if (!text.isEmpty())
                    property.write(owner, QVariant::fromValue(text.at(0)));
            }
            break;
        case Kind::Enumeration:
            if (entry.controls.size() > 1) {
                // The first control that is on decides; when none is, the option keeps its value.
                for (size_t i = 0; i < entry.controls.size(); ++i) {
                    if (entry.controls[i] && isOn(readValue(*entry.controls[i], TTypeKind::tkInteger))) {
                        property.write(owner, meta.value(static_cast<int>(i)));
                        break;
                    }
                }
            } else if (QWidget* control = entry.controls.empty() ? nullptr : entry.controls.front()) {
                const int ordinal = readValue(*control, TTypeKind::tkInteger).toInt();
                // An ordinal outside the keys, such as the -1 that loading writes for an unknown
                // value, is not written back.
                if (ordinal >= 0 && ordinal < meta.keyCount())
                    property.write(owner, meta.value(ordinal));
            }
            break;
        case Kind::Set: {
            // Built up from zero, so a bit stays set only if its control is on: controls 0 and 2
            // give 1 + 4 = 5.
            uint set = 0;
            for (size_t i = 0; i < entry.controls.size() && i < 32; ++i)
                if (entry.controls[i] && isOn(readValue(*entry.controls[i], TTypeKind::tkInteger)))
                    set |= 1u << i;
            property.write(owner, set);
            break;
        }
        case Kind::Other:
            if (QWidget* control = entry.controls.empty() ? nullptr : entry.controls.front())
                property.write(owner, readValue(*control, TTypeKind::tkUnknown));
            break;
        }
    }
}

}  // namespace app
