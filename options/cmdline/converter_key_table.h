#pragma once
// The converters' key table: the keys with their categories, help texts and
// value aliases, in table order, and the help categories in the order made.

#include "options/cmdline/command_keys.h"

namespace options {

// Caption of the help category.
inline constexpr const char16_t* kHelpCategory = u"Help";

// Adds the categories and the keys to an empty table.
void AddConverterKeys(TCommandKeys& keys);

}  // namespace options
