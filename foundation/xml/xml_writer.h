#pragma once
// The XML writer: the lines of a tree, each followed by CR LF, in UTF-8
// without a byte-order mark. Two blanks of indentation per level; an element
// without children is one line; the root itself is a container that is not
// written unless wxoWriteSelf is given.

#include "foundation/xml/xml_node.h"

#include <QByteArray>
#include <QStringList>

namespace foundation {

class TxmlWriter {
public:
    // Also sets each written node's LineNumber to the index of its line.
    static QByteArray toBytes(const TxmlNode& root, TWriteXMLOptions options = kDefaultWriteOptions,
                              const QString& encoding = {});

private:
    static void writeNode(const TxmlNode& node, int level, TWriteXMLOptions options, QStringList& lines);
};

}  // namespace foundation
