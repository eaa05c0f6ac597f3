#pragma once
// Loosely typed value: JSON, property lists, notification objects and user defaults.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ns/Date.h"
#include "ns/Decimal.h"
#include "ns/Object.h"

namespace ns {

using Data = std::vector<std::uint8_t>;

class Value;
using Array = std::vector<Value>;
using Dict = std::map<std::string, Value>;

class Value {
 public:
  enum class Type { Null, Bool, Int, Double, Decimal, String, Data, Date, Array, Dict, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const ns::Decimal& d) : v_(d) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(ns::Data d) : v_(std::move(d)) {}
  Value(ns::Date d) : v_(d) {}
  Value(ns::Array a) : v_(std::move(a)) {}
  Value(ns::Dict d) : v_(std::move(d)) {}
  Value(std::shared_ptr<ns::Object> o) : v_(std::move(o)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isNumber() const {
    auto t = type();
    return t == Type::Bool || t == Type::Int || t == Type::Double || t == Type::Decimal;
  }

  // Typed access; nullptr when the value holds another type.
  const bool* asBool() const { return std::get_if<bool>(&v_); }
  const std::int64_t* asInt() const { return std::get_if<std::int64_t>(&v_); }
  const double* asDouble() const { return std::get_if<double>(&v_); }
  const ns::Decimal* asDecimal() const { return std::get_if<ns::Decimal>(&v_); }
  const std::string* asString() const { return std::get_if<std::string>(&v_); }
  const ns::Data* asData() const { return std::get_if<ns::Data>(&v_); }
  const ns::Date* asDate() const { return std::get_if<ns::Date>(&v_); }
  const ns::Array* asArray() const { return std::get_if<ns::Array>(&v_); }
  const ns::Dict* asDict() const { return std::get_if<ns::Dict>(&v_); }
  ns::Array* asArray() { return std::get_if<ns::Array>(&v_); }
  ns::Dict* asDict() { return std::get_if<ns::Dict>(&v_); }
  const std::shared_ptr<ns::Object>* asObject() const { return std::get_if<std::shared_ptr<ns::Object>>(&v_); }

  // Numeric reads as the platform's number classes answer them (0 for non-numbers;
  // strings are read as their leading number).
  double doubleValue() const;
  std::int64_t longLongValue() const;
  std::int32_t intValue() const { return static_cast<std::int32_t>(longLongValue()); }
  bool boolValue() const;
  // The string, or "" for any other type.
  std::string stringValue() const;

  // Dictionary lookup: null Value when absent or not a dictionary.
  const Value& operator[](const std::string& key) const;

  // The %@ text: strings as they are, numbers plainly, collections in the platform's style.
  std::string description() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, ns::Decimal, std::string, ns::Data, ns::Date, ns::Array,
               ns::Dict, std::shared_ptr<ns::Object>>
      v_;
};

}  // namespace ns
