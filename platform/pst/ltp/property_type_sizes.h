#pragma once
// What the store makes of property types ([MS-PST] 2.3.3.4): which it can hold
// and how many bytes a fixed-size one takes. The types and tags themselves are
// MAPI's, shared with the layers above (platform/mapi_tags).

#include "platform/mapi_tags/property_tag.h"
#include "platform/mapi_tags/property_type.h"
#include "platform/mapi_tags/property_type_traits.h"

#include <cstddef>
#include <optional>

namespace pst::ltp {

using mapi::elementType;
using mapi::fixedSize;
using mapi::isMultiValued;
using mapi::kMultipleValueFlag;
using mapi::PropertyId;
using mapi::PropertyTag;
using mapi::PropertyType;

// Whether this store can hold values of the type (the types [MS-PST] 2.3.3.4 lists).
bool isKnownType(PropertyType type);

}  // namespace pst::ltp
