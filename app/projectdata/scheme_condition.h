#pragma once
// The conditions of a scheme's category and page elements, such as
// "ConvertType=pst" or "Options.Mode<>fast", tested against an options
// object's properties.

#include <QString>

class QObject;

namespace app {

// The text is cut into words at runs of "<", "=" and ">" (blanks are kept).
// Word 1 names a property of options, or with a "." a nested object and its
// property; word 2 is the expected value. The condition holds when the
// property's text (an enumeration by its name) equals word 2 ignoring case;
// "<>" in the text negates it. An empty condition holds. A property that
// does not exist reads as an empty text.
bool schemeConditionHolds(const QString& condition, const QObject& options);

// The value of a property (or "object.property") as text: enumerations and
// flags by name, Booleans as "True" or "False". Empty when there is none.
QString propertyText(const QObject& options, const QString& name);

}  // namespace app
