// The XML reader over any bytes (a settings file anyone may have edited or cut
// short): it gives a tree without reading outside the input, and the tree
// written and read back again gives one too.
//
// What the tree holds is not compared across saves: the forgiving reader
// makes of a damaged file what the writer, as it is specified, writes in a
// form that reads back otherwise (the outer blanks of a value, the text of an
// element with children, a comment holding "-->", a name holding "=" such as
// "to=" of left=to="2").

#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<foundation::TxmlNode> parsed(const QByteArray& bytes)
{
    foundation::TxmlParser parser;
    parser.LoadFromBytes(bytes);
    return parser.TakeRoot();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray written = foundation::TxmlWriter::toBytes(*parsed(input));
    (void)foundation::TxmlWriter::toBytes(*parsed(written));
    return 0;
}
