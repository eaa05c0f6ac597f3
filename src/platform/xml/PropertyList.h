#pragma once
// xml::PropertyList: reader and writer of the XML property-list 1.0 format
// (dict, array, string, integer, real, true, false, date, data).

#include <optional>
#include <string>
#include <string_view>

#include "ns/Value.h"

namespace xml {

class PropertyList {
 public:
  // The whole document, with the format's standard header and DOCTYPE. Values
  // without a plist type (null, objects) are written as empty strings and logged;
  // decimals as reals.
  static std::string dataFromValue(const ns::Value& value);
  // nullopt (logged) on malformed input.
  static std::optional<ns::Value> valueFromData(std::string_view data);
};

}  // namespace xml
