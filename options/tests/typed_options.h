#pragma once
// An options class that publishes a convert type, as the converters of other
// formats do.

#include "options/custom_properties.h"

namespace options {

class TypedOptions : public TCustomProperties {
    Q_OBJECT
    Q_PROPERTY(Kind ConvertType MEMBER kind)
public:
    enum Kind { ctPST, ctPDF, ctMSG_TEXT };
    Q_ENUM(Kind)
    using TCustomProperties::TCustomProperties;
    Kind kind = ctPST;
};

}  // namespace options
