/*
 * Converts at the top level only; decimals nested inside containers stay decimals.
 */
#include "foundation/codec/JSONObject.h"

namespace kelvo {

ns::Value JSONObject(const ns::Value& value) {
  if (value.isNull()) return ns::Value();
  if (const ns::Decimal* d = value.asDecimal()) return ns::Value(d->stringValue());
  return value;
}

}  // namespace kelvo
