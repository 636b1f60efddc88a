// The XML reader over any bytes (a settings file anyone may have edited or cut
// short): it gives a tree, and once the tree is written, reading and writing
// it again keeps what it holds (names, values, texts, comments): a settings
// file saved twice does not change. The bytes may (an element whose values
// are all empty is written with a blank before its ">" only while its
// attribute store exists).
//
// Not held for what the forgiving reader makes of a damaged file and the
// writer writes as it is: the first save may lose the outer blanks of a
// value, and the text of an element with children, a comment holding "-->"
// or a name that holds what no name can ("=", a quote, a blank: "to=" of
// left=to="2") reads back as something else on every save.

#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<foundation::TxmlNode> parsed(const QByteArray& bytes)
{
    foundation::TxmlParser parser;
    parser.LoadFromBytes(bytes);
    return parser.TakeRoot();
}

bool isName(const QString& name)
{
    for (QChar c : name) {
        if (c == u'=' || c == u'"' || c == u'<' || c == u'>' || c == u'/' || c.unicode() <= u' ')
            return false;
    }
    return true;
}

// Whether the tree has a written form the reader reads back: names that are
// names, no text beside children (which the reader drops or keeps by where
// the line breaks fall), no comment that holds "--" (written unescaped, it
// ends early).
bool hasWrittenForm(const foundation::TxmlNode& node)
{
    if (node.NodeType() == foundation::TxmlNodeType::xnComment)
        return !node.Value().contains(QLatin1String("--")) && !node.Value().endsWith(u'-');
    if (!isName(node.Name()) || (node.Count() > 0 && !node.Value().isEmpty()))
        return false;
    if (const foundation::TStrAttrHash* attr = node.Attr()) {
        for (const foundation::TAttrRec& rec : *attr)
            if (rec.Name.isEmpty() || !isName(rec.Name))
                return false;
    }
    for (const auto& child : node.Nodes())
        if (!hasWrittenForm(*child))
            return false;
    return true;
}

// What a tree holds, as one text.
QString content(const foundation::TxmlNode& node)
{
    QString out = node.Name() + u'[';
    if (const foundation::TStrAttrHash* attr = node.Attr()) {
        for (const foundation::TAttrRec& rec : *attr)
            if (!rec.Value.isEmpty())
                out += rec.Name + u'=' + rec.Value + u';';
    }
    out += u']' + node.Value() + u'{';
    for (const auto& child : node.Nodes())
        out += content(*child) + u',';
    return out + u'}';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::unique_ptr<foundation::TxmlNode> first = parsed(input);
    if (!hasWrittenForm(*first))
        return 0;
    const std::unique_ptr<foundation::TxmlNode> second = parsed(foundation::TxmlWriter::toBytes(*first));
    if (!hasWrittenForm(*second))
        return 0;
    const std::unique_ptr<foundation::TxmlNode> third = parsed(foundation::TxmlWriter::toBytes(*second));
    if (content(*third) != content(*second)) {
        std::fprintf(stderr, "a written file read back holds something else:\n%s\n---\n%s\n",
                     qPrintable(content(*second)), qPrintable(content(*third)));
        std::abort();
    }
    return 0;
}
