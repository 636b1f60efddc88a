/*
 * Loads progress settings from an XML tree and checks that each attribute of the convert node for
 * a type wins over the same attribute of the converters node around it, with defaults where
 * neither has it.
 */
#include "engine/converter/progress_properties.h"

#include "foundation/xml/xml_parser.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressProperties, ConvertNodeOverridesConvertersNode)
{
    foundation::TxmlNode root;
    foundation::TxmlParser(&root).LoadFromBytes(
        "<converters progress=\"Exporting\" progressname=\"all\">"
        "<convert value=\"pst\" progresstype=\"Single\" progressname=\"pst\"/>"
        "<convert value=\"msg\" progress=\"Saving\"/>"
        "</converters>");
    // "pst" has its own style and name but takes the caption "Exporting" from the outer node;
    // "msg" replaces only the caption; "eml" has no node. Without a progresstype the style is
    // psDouble.
    const struct {
        const char* type;
        const char* caption;
        engine::TProgressStyle style;
        const char* name;
    } cases[] = {
        {"pst", "Exporting", engine::TProgressStyle::psSingle, "pst"},
        {"msg", "Saving", engine::TProgressStyle::psDouble, "all"},
        {"eml", "Exporting", engine::TProgressStyle::psDouble, "all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        engine::TProgressProperties progress;
        progress.Load(QString::fromUtf8(c.type), &root);
        EXPECT_EQ(progress.Caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(progress.Style, c.style);
        EXPECT_EQ(progress.Name, QString::fromUtf8(c.name));
    }
    // A null node leaves the default caption.
    engine::TProgressProperties untouched;
    untouched.Load(QStringLiteral("pst"), nullptr);
    EXPECT_EQ(untouched.Caption, QStringLiteral("Converting"));
}

}  // namespace
