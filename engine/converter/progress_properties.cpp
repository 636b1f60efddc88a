/*
 * Fills in the progress name, caption and style by reading two scheme nodes in turn, leaving the
 * defaults where neither has the attribute.
 */
#include "engine/converter/progress_properties.h"

#include "foundation/language/gettext_instance.h"

namespace engine {

void TProgressProperties::Load(const QString& convertType, const foundation::TxmlNode* scheme)
{
    const foundation::TxmlNode* converters = scheme ? scheme->FindNode(QStringLiteral("converters")) : nullptr;
    if (!converters)
        return;
    // The general node comes first so that the type's own values overwrite it; the lookup may give
    // null, which the loop skips.
    const foundation::TxmlNode* nodes[] = {
        converters, converters->FindNodeByAttr(QStringLiteral("convert"), QStringLiteral("value"), convertType)};
    for (const foundation::TxmlNode* node : nodes) {
        if (!node)
            continue;
        if (node->ValueExists(QStringLiteral("progressname")))
            Name = node->GetValues(QStringLiteral("progressname"));
        if (node->ValueExists(QStringLiteral("progress")))
            Caption = foundation::DefaultInstance().gettext(node->GetValues(QStringLiteral("progress")));
        // Any value but "single" gives psDouble, so a type's node can undo a "single" set on
        // "converters".
        if (node->ValueExists(QStringLiteral("progresstype")))
            Style =
                node->GetValues(QStringLiteral("progresstype")).compare(QLatin1String("single"), Qt::CaseInsensitive) ==
                        0
                    ? TProgressStyle::psSingle
                    : TProgressStyle::psDouble;
    }
}

}  // namespace engine
