#pragma once
// The program's command keys, made from the scheme: its "cmd" element with
// the "converters" and "filter" elements (each may be absent) through the
// program's key-table class. Without a "cmd" element there are no command
// keys; neither when making them fails, which is reported on err.

#include "foundation/xml/xml_node.h"
#include "options/cmdline/converter_command_keys.h"

#include <QTextStream>

#include <memory>

namespace app {

// scheme: the loaded scheme's root (its children are the top-level
// elements); it must outlive the keys.
std::unique_ptr<options::TConverterCommandKeys> CheckCommandKeys(const foundation::TxmlNode& scheme, QTextStream& err);

}  // namespace app
