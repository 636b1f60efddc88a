/*
 * Writes a node tree as indented text and connects TxmlNode's save and load methods to the writer
 * and the parser. toBytes collects the document as a list of lines, which writeNode fills by
 * walking the tree depth first, and then joins them. Both save methods build the complete bytes
 * before any output starts.
 */
#include "foundation/xml/xml_writer.h"

#include "foundation/core/error.h"
#include "foundation/strings/word_utils.h"
#include "foundation/xml/atomic_write.h"
#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_text.h"

#include <QIODevice>

namespace foundation {

QByteArray TxmlWriter::toBytes(const TxmlNode& root, TWriteXMLOptions options, const QString& encoding)
{
    QStringList lines;
    root.m_lineNumber = 0;
    if (options & wxoWriteXMLHeader) {
        lines << (encoding.isEmpty() ? QStringLiteral("<?xml version=\"1.0\"?>")
                                     : QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding));
    }
    if (options & wxoUseDefComment)
        lines << QStringLiteral("<!-- %1 -->").arg(QLatin1String(kDefaultComment));
    if (options & wxoWriteSelf) {
        writeNode(root, 1, options, lines);
    } else {
        for (const auto& child : root.Nodes())
            writeNode(*child, 1, options, lines);
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        // The bytes are UTF-8 whatever encoding was passed; that name only appears in the header
        // line.
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

void TxmlWriter::writeNode(const TxmlNode& node, int level, TWriteXMLOptions options, QStringList& lines)
{
    const QString text = node.Value();
    // Skips the node and its children. toBytes writes this comment itself under wxoUseDefComment,
    // so writing the node too would repeat it.
    if (text == QLatin1String(kDefaultComment))
        return;
    const QString indent(qsizetype{level} * 2, QLatin1Char(' '));
    // An element left open when read stays open when written, unless the option asks for closing:
    // with children it gets no end tag.
    const bool closed = node.Valid() || (options & wxoCloseInvalidTags);
    const bool hasChildren = node.Count() > 0;
    QString line = indent + QLatin1Char('<') + node.Name();
    if (const TStrAttrHash* attr = node.Attr()) {
        for (const TAttrRec& rec : *attr) {
            if (rec.Value.isEmpty() && !(options & wxoWriteEmptyAttributes))
                continue;
            line += QLatin1Char(' ') + rec.Name + QLatin1String("=\"") + XMLEscape(rec.Value) + QLatin1Char('"');
        }
    }
    if (hasChildren) {
        line += node.Attr() ? QLatin1String(" >") : QLatin1String(">");
    } else if (!text.isEmpty()) {
        if (node.NodeType() == TxmlNodeType::xnComment)
            line = indent + QLatin1String("<!--") + text + QLatin1String("-->");
        else
            line += QLatin1Char('>') + XMLEscape(text) + QLatin1String("</") + node.Name() + QLatin1Char('>');
    } else {
        line += closed ? QLatin1String(" />") : QLatin1String(" >");
    }
    // A nameless node without attributes, text or children comes to just "< />" and is left out.
    if (node.Name().isEmpty() && TrimControls(line) == QLatin1String("< />"))
        return;
    // The text goes on the opening tag's line, ahead of all children.
    if (hasChildren && !text.isEmpty())
        line += XMLEscape(text);
    // The zero-based index of the node's entry in lines, so a header line moves the first node to
    // 1. Skipped nodes keep their old number.
    node.m_lineNumber = static_cast<int>(lines.size());
    lines << line;
    for (const auto& child : node.Nodes())
        writeNode(*child, level + 1, options, lines);
    if (hasChildren && closed)
        lines << indent + QLatin1String("</") + node.Name() + QLatin1Char('>');
}

void TxmlNode::SaveToStream(QIODevice& stream, TWriteXMLOptions options) const
{
    const QByteArray bytes = TxmlWriter::toBytes(*this, options);
    // A failed write returns -1 and a partial one a smaller count; both throw.
    if (stream.write(bytes) != bytes.size())
        throw Error(QStringLiteral("Cannot write the XML stream. %1").arg(stream.errorString()));
}

void TxmlNode::SaveToFile(const QString& fileName) const
{
    writeFileAtomically(fileName, TxmlWriter::toBytes(*this));
}

void TxmlNode::LoadFromFile(const QString& fileName)
{
    // The parser leaves its root alone when the file is missing; clearing first makes the node
    // empty in that case, and also when opening throws.
    Clear();
    TxmlParser parser(this);
    parser.LoadFromFile(fileName);
}

}  // namespace foundation
