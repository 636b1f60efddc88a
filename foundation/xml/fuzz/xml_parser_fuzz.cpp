// The XML reader over any bytes (a settings file anyone may have edited or cut
// short): it gives a tree, and the tree written and read back is written the
// same again, so that a settings file saved twice does not change.

#include "foundation/xml/xml_parser.h"
#include "foundation/xml/xml_writer.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QByteArray parsedAndWritten(const QByteArray& bytes)
{
    foundation::TxmlParser parser;
    parser.LoadFromBytes(bytes);
    std::unique_ptr<foundation::TxmlNode> root = parser.TakeRoot();
    return foundation::TxmlWriter::toBytes(*root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray once = parsedAndWritten(input);
    const QByteArray twice = parsedAndWritten(once);
    if (twice != once) {
        std::fprintf(stderr, "the tree written and read back is written otherwise:\n%s\n---\n%s\n", once.constData(),
                     twice.constData());
        std::abort();
    }
    return 0;
}
