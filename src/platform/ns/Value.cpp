/*
 * Reads a loosely typed value as a number, a boolean, text or a dictionary entry by switching on
 * the type it currently holds. A type without a sensible reading gives 0, false, "" or a null
 * value instead of an error. boolValue falls back on the two numeric reads for non-strings, and
 * description() calls itself through arrays and dictionaries.
 */
#include "ns/Value.h"

#include <cstdlib>

#include "ns/Format.h"

namespace ns {

double Value::doubleValue() const {
  switch (type()) {
    case Type::Bool: return *asBool() ? 1.0 : 0.0;
    case Type::Int: return static_cast<double>(*asInt());
    case Type::Double: return *asDouble();
    case Type::Decimal: return asDecimal()->doubleValue();
    // Reads the leading number and ignores the rest: "12abc" gives 12, "abc" gives 0.
    case Type::String: return std::strtod(asString()->c_str(), nullptr);
    default: return 0.0;
  }
}

std::int64_t Value::longLongValue() const {
  switch (type()) {
    case Type::Bool: return *asBool() ? 1 : 0;
    case Type::Int: return *asInt();
    case Type::Double: {
      double d = *asDouble();
      // NaN is the one value unequal to itself. The bounds sit just inside the 64-bit range,
      // because casting a double beyond it is undefined; 1e19 therefore reads as 0.
      if (!(d == d) || d >= 9.2e18 || d <= -9.2e18) return 0;
      return static_cast<std::int64_t>(d);
    }
    case Type::Decimal: return asDecimal()->longLongValue();
    case Type::String: return std::strtoll(asString()->c_str(), nullptr, 10);
    default: return 0;
  }
}

bool Value::boolValue() const {
  if (auto s = asString()) {
    // As the platform reads strings: "YES", "true", "y", "t" or a non-zero number.
    if (s->empty()) return false;
    char c = (*s)[0];
    // Only the first letter counts; "NO" falls through to strtoll, which finds no digits and gives
    // 0.
    if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
    return std::strtoll(s->c_str(), nullptr, 10) != 0;
  }
  // The second test catches doubles the integer read turns into 0, such as 0.5 (truncated) or 1e19
  // (out of range).
  return longLongValue() != 0 || doubleValue() != 0.0;
}

std::string Value::stringValue() const {
  if (auto s = asString()) return *s;
  return {};
}

const Value& Value::operator[](const std::string& key) const {
  // Static, so the reference returned for a miss outlives the call. A hit refers into this value's
  // own dictionary and lasts only as long as that entry.
  static const Value kNull;
  if (auto d = asDict()) {
    auto it = d->find(key);
    if (it != d->end()) return it->second;
  }
  return kNull;
}

std::string Value::description() const {
  switch (type()) {
    case Type::Null: return "<null>";
    case Type::Bool: return *asBool() ? "1" : "0";
    case Type::Int: return std::to_string(*asInt());
    case Type::Double: return describe(*asDouble());
    case Type::Decimal: return asDecimal()->stringValue();
    case Type::String: return *asString();
    case Type::Data: {
      static const char* hex = "0123456789abcdef";
      std::string out = "<";
      const Data& d = *asData();
      for (std::size_t i = 0; i < d.size(); ++i) {
        // Groups of four bytes: 01 02 03 04 05 prints as "<01020304 05>".
        if (i && i % 4 == 0) out += ' ';
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
      }
      return out + ">";
    }
    case Type::Date: return asDate()->description();
    case Type::Array: {
      std::string out = "(\n";
      const Array& a = *asArray();
      for (std::size_t i = 0; i < a.size(); ++i) {
        out += "    " + a[i].description();
        out += i + 1 < a.size() ? ",\n" : "\n";
      }
      return out + ")";
    }
    case Type::Dict: {
      std::string out = "{\n";
      for (const auto& [k, v] : *asDict()) out += "    " + k + " = " + v.description() + ";\n";
      return out + "}";
    }
    case Type::Object: {
      const auto& o = *asObject();
      // A null object pointer still has type Object, so isNull() is false for it and it must be
      // tested here.
      return o ? o->description() : "(null)";
    }
  }
  return {};
}

// The types must match too: Int 1 differs from Double 1.0. Objects are equal only when they are
// the same pointer.
bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

}  // namespace ns
