#pragma once
// The progress caption and style of a convert type, as the scheme gives them
// on its "converters" node and on the "convert" node of that type.

#include "foundation/xml/xml_node.h"

#include <QString>

namespace engine {

enum class TProgressStyle { psDouble, psSingle };

class TProgressProperties {
public:
    QString Caption = QStringLiteral("Converting");
    TProgressStyle Style = TProgressStyle::psDouble;
    QString Name;

    // scheme: the root of the scheme XML (holding "converters"); null leaves
    // everything as it is. The attributes "progressname", "progress"
    // (translated) and "progresstype" ("single" or double) of the
    // "converters" node, then of its "convert" node whose "value" is
    // convertType, each where present; the later node wins.
    void Load(const QString& convertType, const foundation::TxmlNode* scheme);
};

}  // namespace engine
