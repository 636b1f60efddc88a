#pragma once
// Which property of a control class carries the control's value, so that an
// options property can be bound to a control by name alone: a line edit's
// text, a check box's checked state, a combo box's current index, and so on.

#include <QString>
#include <QWidget>

#include <vector>

namespace app {

// The kind of a value property, as the binding asks for it.
enum class TTypeKind { tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet };

class TPropertyManager {
public:
    // The default table of the program's control classes.
    TPropertyManager();

    // Adds the entry unless the class and property pair is listed already.
    void RegisterProperty(const QString& className, const QString& propertyName, TTypeKind kind);
    // The first entry of the class (letter case ignored) whose kind is kind
    // or unknown; else the property listed for the class whatever its kind;
    // empty when the class is not listed.
    QString GetDefProp(const QString& className, TTypeKind kind) const;
    // As GetDefProp for the control's class, then for its base classes, so
    // that a control derived from a listed class binds like it.
    QString GetDefProp(const QWidget& control, TTypeKind kind) const;

private:
    struct Entry {
        QString className;
        QString propertyName;
        TTypeKind kind;
    };
    std::vector<Entry> FProps;
};

TPropertyManager& PropertyManager();

}  // namespace app
