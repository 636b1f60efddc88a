#pragma once
// The generic binding between options properties and the controls of a
// page: each entry is an options property name, "=", and one control name
// or several separated by ",". The options property's kind decides how its
// value reaches the controls (an enumeration over several radio buttons, a
// set over several check boxes, anything else through the control's value
// property of the property manager).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace app {

// Options to controls. Names that match no control are skipped; a control
// class without a value property throws app::Error "Default property for
// class <class> not defined".
void LoadBindings(const QStringList& entries, QObject& options, QWidget& controls);
// Controls to options.
void SaveBindings(const QStringList& entries, QObject& options, QWidget& controls);

}  // namespace app
