#pragma once
// Shared helpers of the XML tests: a compact picture of a tree, so that a
// table of cases can state the expected tree in one line.

#include "foundation/xml/xml_node.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

namespace foundation::xmltest {

// name[attr=value;...]'text'^{children,...}: "^" marks an element left
// open, "#text" a comment. Reading the picture prepares the nodes.
std::string picture(const TxmlNode& node);

// The tree of the given bytes under a root named "Root".
std::unique_ptr<TxmlNode> parse(const QByteArray& bytes);

}  // namespace foundation::xmltest
