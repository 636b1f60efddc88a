/*
 * Looks up the scheme's elements and passes them to the key-table class, turning a std::exception
 * into a line on err and a null result; a caller tells the two null cases apart by err alone.
 */
#include "app/cmdline/check_command_keys.h"

#include "options/cmdline/xml_command_keys.h"

#include <exception>

namespace app {

using options::CommandKeysClass;
using options::TConverterCommandKeys;

std::unique_ptr<TConverterCommandKeys> CheckCommandKeys(const foundation::TxmlNode& scheme, QTextStream& err)
{
    const foundation::TxmlNode* cmd = scheme.FindNode(QStringLiteral("cmd"));
    if (!cmd)
        return nullptr;
    try {
        return CommandKeysClass()(cmd, scheme.FindNode(QStringLiteral("converters")),
                                  scheme.FindNode(QStringLiteral("filter")));
    } catch (const std::exception& e) {
        err << "tarvel: " << QString::fromUtf8(e.what()) << '\n';
        err.flush();
        return nullptr;
    }
}

}  // namespace app
