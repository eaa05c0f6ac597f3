#pragma once
// A value from the JSON decoder as the callers store it.

#include "ns/Value.h"

namespace kelvo {

// null stays null (nothing to store); a decimal number becomes its plain text
// ("1234.5", "." as separator, no grouping); anything else is returned unchanged.
ns::Value JSONObject(const ns::Value& value);

}  // namespace kelvo
