#pragma once
// Reading a decimal number that a user typed: "1,5" and "1.5" are both one
// and a half whatever the locale. Blanks are ignored; a text with more than
// one separator is refused, since it cannot be told whether a "," or "." marks
// thousands or the fraction, and guessing would change the number.

#include <QString>

#include <optional>

namespace options {

std::optional<double> ReadDecimalNumber(const QString& text);

}  // namespace options
