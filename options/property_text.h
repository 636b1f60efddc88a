#pragma once
// The text form of one published property, as the options are saved and
// copied by property name: sets as member names joined by "," ("<empty>" for
// none), strings with "<#0>" for the empty text, enumerations and Booleans by
// name, integers and character codes in decimal, floats with "." whatever the
// locale.

#include <QMetaProperty>
#include <QObject>
#include <QString>

namespace options {

// Whether the property holds a nested object (saved under a sub-key).
bool IsObjectProperty(const QMetaProperty& property);

// The stored text of a value property; a null QString for kinds that are not
// stored.
QString PropertyToText(const QObject& object, const QMetaProperty& property);

// Sets the property from stored text. An empty text or a property without a
// setter leaves it unchanged; false when the text does not convert (the
// property then keeps its value).
bool PropertyFromText(QObject& object, const QMetaProperty& property, const QString& text);

}  // namespace options
