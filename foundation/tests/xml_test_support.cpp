/*
 * Helpers for the XML tests: one parses bytes into a tree, the other prints a tree as one compact
 * line, calling itself for the children, so that a test can compare a whole structure with a
 * string.
 */
#include "foundation/tests/xml_test_support.h"

#include "foundation/xml/xml_parser.h"

#include <QStringList>

namespace foundation::xmltest {

std::string picture(const TxmlNode& node)
{
    QString out;
    if (node.NodeType() == TxmlNodeType::xnComment) {
        out = QLatin1Char('#') + node.Value();
    } else {
        out = node.Name();
        // Attr() may be null, in which case no brackets are printed.
        if (const TStrAttrHash* attr = node.Attr()) {
            QStringList pairs;
            for (const TAttrRec& rec : *attr)
                pairs << rec.Name + QLatin1Char('=') + rec.Value;
            out += QLatin1Char('[') + pairs.join(QLatin1Char(';')) + QLatin1Char(']');
        }
        if (!node.Value().isEmpty())
            out += QLatin1Char('\'') + node.Value() + QLatin1Char('\'');
        if (!node.Valid())
            out += QLatin1Char('^');
    }
    std::string result = out.toStdString();
    if (node.Count() > 0) {
        result += '{';
        for (int i = 0; i < node.Count(); ++i) {
            if (i > 0)
                result += ',';
            result += picture(*node.GetNodes(i));
        }
        result += '}';
    }
    return result;
}

std::unique_ptr<TxmlNode> parse(const QByteArray& bytes)
{
    TxmlParser parser;
    parser.LoadFromBytes(bytes);
    // The root is handed over to the caller, so it outlives the local parser.
    return parser.TakeRoot();
}

}  // namespace foundation::xmltest
