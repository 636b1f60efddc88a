// The XML reader over any bytes (a settings file anyone may have edited or cut
// short): it gives a tree, and once the tree is written, reading and writing
// it again changes nothing: a settings file saved twice does not change.
//
// Not held for what the forgiving reader makes of a damaged file and the
// writer writes as it is: the first save may lose the outer blanks of a
// value, and the text of an element with children or a name that holds what
// no name can ("=", a quote, a blank: "to=" of left=to="2") reads back as
// something else on every save.

#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"

#include <QByteArray>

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
// names, and no text beside children (which the reader drops or keeps by
// where the line breaks fall).
bool hasWrittenForm(const foundation::TxmlNode& node)
{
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::unique_ptr<foundation::TxmlNode> first = parsed(input);
    if (!hasWrittenForm(*first))
        return 0;
    const QByteArray once = foundation::TxmlWriter::toBytes(*first);
    const std::unique_ptr<foundation::TxmlNode> second = parsed(once);
    if (!hasWrittenForm(*second))
        return 0;
    const QByteArray twice = foundation::TxmlWriter::toBytes(*second);
    const QByteArray thrice = foundation::TxmlWriter::toBytes(*parsed(twice));
    if (thrice != twice) {
        std::fprintf(stderr, "a written file read back is written otherwise:\n%s\n---\n%s\n", twice.constData(),
                     thrice.constData());
        std::abort();
    }
    return 0;
}
