/*
 * Answers which property holds a control's value, from an ordered list of class, property and
 * kind. The constructor fills in Qt's own classes, RegisterProperty appends to them, and the
 * lookup by control asks the lookup by name for one class after another.
 */
#include "app/wizard/property_manager.h"

#include <QMetaObject>

namespace app {

TPropertyManager::TPropertyManager()
{
    struct Default {
        const char* className;
        const char* propertyName;
    };
    static const Default kDefaults[] = {
        {"QLineEdit", "text"},
        {"QCheckBox", "checked"},
        {"QRadioButton", "checked"},
        {"QComboBox", "currentIndex"},
        {"QPlainTextEdit", "plainText"},
        {"QTextEdit", "plainText"},
        {"QSpinBox", "value"},
        {"QDoubleSpinBox", "value"},
        {"QSlider", "value"},
        {"QGroupBox", "checked"},
        {"QLabel", "text"},
    };
    // tkUnknown fits whatever kind is asked for. As these entries come first, a later one for the
    // same class, say QLineEdit, does not replace the default.
    for (const Default& entry : kDefaults)
        RegisterProperty(QLatin1String(entry.className), QLatin1String(entry.propertyName), TTypeKind::tkUnknown);
}

void TPropertyManager::RegisterProperty(const QString& className, const QString& propertyName, TTypeKind kind)
{
    // The kind is not compared: registering a listed pair with another kind leaves the first kind
    // in place.
    for (const Entry& entry : FProps) {
        if (entry.className == className && entry.propertyName == propertyName)
            return;
    }
    FProps.push_back({className, propertyName, kind});
}

QString TPropertyManager::GetDefProp(const QString& className, TTypeKind kind) const
{
    const Entry* anyKind = nullptr;
    for (const Entry& entry : FProps) {
        if (entry.className.compare(className, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.kind == kind || entry.kind == TTypeKind::tkUnknown)
            return entry.propertyName;
        if (!anyKind)
            anyKind = &entry;
    }
    return anyKind ? anyKind->propertyName : QString();
}

QString TPropertyManager::GetDefProp(const QWidget& control, TTypeKind kind) const
{
    // The walk starts at the control's own class, so an entry for a derived class wins over its
    // base's.
    for (const QMetaObject* meta = control.metaObject(); meta; meta = meta->superClass()) {
        const QString property = GetDefProp(QLatin1String(meta->className()), kind);
        if (!property.isEmpty())
            return property;
    }
    return QString();
}

TPropertyManager& PropertyManager()
{
    static TPropertyManager manager;
    return manager;
}

}  // namespace app
