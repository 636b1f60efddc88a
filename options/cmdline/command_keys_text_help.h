#pragma once
// The key help as plain text, for a run without a display: the usage, then
// the keys category by category with their descriptions, the ":off" form of
// switches and their value aliases.

#include "options/cmdline/command_keys_help.h"

namespace options {

class TCommandKeysTextHelp : public TCommandKeysHelp {
public:
    using TCommandKeysHelp::TCommandKeysHelp;

    // Lines end with a line feed.
    QString Text() const override;
};

// A help text without its markup: translated, "{...}" tags dropped.
QString PlainHelpText(const QString& text);

}  // namespace options
