#pragma once
// A key value shown through a format pattern with one argument, as the help
// pages show a scheme's "value_format": "%d" and "%x" take integers and
// Booleans (1 or 0), "%f", "%e", "%g", "%n" and "%m" floating-point numbers
// (with an optional width and precision, "%.2f"), "%s" 8-bit text and dates;
// "%%" is a percent sign.

#include <QString>
#include <QVariant>

namespace options {

// Throws std::runtime_error "Unsuported variant type" for a value of any other
// kind (UTF-16 strings, 64-bit and unsigned integers, lists), and
// "Format '<pattern>' invalid or incompatible with argument" when the pattern
// does not suit the value.
QString FormatOneValue(const QString& pattern, const QVariant& value);

}  // namespace options
