/*
 * Turns a value tree into JSON text by appending to one string as it walks down. stringWithObject
 * insists on an array or object at the top, or a proxy leading to one; the walk itself starts in
 * stringWithFragment and goes through appendValue_into, which picks the form by type and recurs
 * through the array and dictionary methods. depth_ serves both the nesting limit and the width of
 * the indent. A failure may leave half-written text behind, which stringWithFragment drops.
 */
#include "foundation/codec/SBJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ns/Format.h"

namespace kelvo {
namespace {

const SBProxyForJson* proxyOf(const ns::Value& value) {
  const auto* object = value.asObject();
  // A value can be of object type and still hold an empty pointer, so both are tested.
  if (!object || !*object) return nullptr;
  return dynamic_cast<const SBProxyForJson*>(object->get());
}

const char* classNameOf(const ns::Value& value) {
  switch (value.type()) {
    case ns::Value::Type::Data: return "NSData";
    case ns::Value::Type::Date: return "NSDate";
    case ns::Value::Type::Int:
    case ns::Value::Type::Double: return "NSNumber";
    case ns::Value::Type::Decimal: return "NSDecimalNumber";
    case ns::Value::Type::Object: {
      const auto& o = *value.asObject();
      return o ? o->className() : "nil";
    }
    default: return "NSObject";
  }
}

}  // namespace

std::optional<std::string> SBJsonWriter::stringWithObject(const ns::Value& value) {
  if (value.asDict() || value.asArray()) return stringWithFragment(value);
  // A chain of proxies is followed only so far: one that answers itself must not loop.
  const ns::Value* current = &value;
  ns::Value proxied;
  for (int hops = 0; hops < 16; ++hops) {
    const SBProxyForJson* proxy = proxyOf(*current);
    if (!proxy) break;
    // proxy may live inside the value held by proxied; the call is complete before the assignment
    // replaces that value.
    proxied = proxy->proxyForJson();
    current = &proxied;
    if (current->asDict() || current->asArray()) {
      if (auto text = stringWithFragment(*current)) return text;
      break;
    }
  }
  // A proxied container that could not be written also comes here, and its detailed trace gives
  // way to the single error 4; a container passed in directly keeps its trace.
  clearErrorTrace();
  addErrorWithCode_description(kSBJsonErrorFragment, "Not valid type for JSON");
  return std::nullopt;
}

std::optional<std::string> SBJsonWriter::stringWithFragment(const ns::Value& value) {
  clearErrorTrace();
  depth_ = 0;
  std::string json;
  json.reserve(128);
  if (appendValue_into(value, json)) return json;
  return std::nullopt;
}

bool SBJsonWriter::appendValue_into(const ns::Value& fragment, std::string& json) {
  switch (fragment.type()) {
    case ns::Value::Type::Dict: return appendDictionary_into(*fragment.asDict(), json);
    case ns::Value::Type::Array: return appendArray_into(*fragment.asArray(), json);
    case ns::Value::Type::String: appendString_into(*fragment.asString(), json); return true;
    case ns::Value::Type::Bool: json += *fragment.asBool() ? "true" : "false"; return true;
    case ns::Value::Type::Null: json += "null"; return true;
    case ns::Value::Type::Int: json += std::to_string(*fragment.asInt()); return true;
    case ns::Value::Type::Double:
      // Infinities and NaN have no JSON text; writing "nan" would give a broken document.
      if (std::isfinite(*fragment.asDouble())) {
        json += ns::describe(*fragment.asDouble());
        return true;
      }
      break;
    case ns::Value::Type::Decimal:
      if (!fragment.asDecimal()->isNaN()) {
        json += fragment.asDecimal()->stringValue();
        return true;
      }
      break;
    case ns::Value::Type::Object:
      if (const SBProxyForJson* proxy = proxyOf(fragment)) {
        // The level counts towards the limit and, while the proxy's value is written, towards the
        // indent.
        if (!enterLevel()) return false;  // a proxy may answer itself
        const bool ok = appendValue_into(proxy->proxyForJson(), json);
        --depth_;
        return ok;
      }
      break;
    default: break;
  }
  // Data, dates, objects without a proxy, empty object pointers and the numbers turned down above
  // end here.
  addErrorWithCode_description(kSBJsonErrorUnsupported,
                               ns::format("JSON serialisation not supported for %s", classNameOf(fragment)));
  return false;
}

void SBJsonWriter::appendIndent(std::string& json) const {
  json += '\n';
  // Two spaces per open level: inside the second level a line starts with four.
  json.append(2 * static_cast<std::size_t>(depth_), ' ');
}

bool SBJsonWriter::appendArray_into(const ns::Array& fragment, std::string& json) {
  if (!enterLevel()) return false;
  json += '[';
  bool addComma = false;
  for (const auto& value : fragment) {
    if (addComma)
      json += ',';
    else
      addComma = true;
    if (humanReadable_) appendIndent(json);
    if (!appendValue_into(value, json)) return false;
  }
  // The level is left before the closing indent, so the bracket stands one step left of the
  // elements; an empty array stays [] on one line.
  --depth_;
  if (humanReadable_ && !fragment.empty()) appendIndent(json);
  json += ']';
  return true;
}

bool SBJsonWriter::appendDictionary_into(const ns::Dict& fragment, std::string& json) {
  if (!enterLevel()) return false;
  json += '{';
  const char* colon = humanReadable_ ? " : " : ":";
  // The dictionary's own order is already plain string order, so sortKeys changes nothing here.
  bool addComma = false;
  for (const auto& [key, value] : fragment) {
    if (addComma)
      json += ',';
    else
      addComma = true;
    if (humanReadable_) appendIndent(json);
    appendString_into(key, json);
    json += colon;
    if (!appendValue_into(value, json)) {
      // Each enclosing key adds its error, so a date under "b" inside "a" gives a trace of the
      // unsupported value, then b, then a.
      addErrorWithCode_description(kSBJsonErrorUnsupported, ns::format("Unsupported value for key %@ in object", key));
      return false;
    }
  }
  --depth_;
  if (humanReadable_ && !fragment.empty()) appendIndent(json);
  json += '}';
  return true;
}

void SBJsonWriter::appendString_into(const std::string& fragment, std::string& json) {
  json += '"';
  const bool plain = std::none_of(fragment.begin(), fragment.end(), [](char ch) {
    // The cast matters where char is signed: bytes of 0x80 and up would be negative and count as
    // below 0x20, although UTF-8 text is to pass unescaped.
    const unsigned char c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == '"' || c == '\\';
  });
  if (plain) {
    json += fragment;
  } else {
    for (char ch : fragment) {
      const unsigned char c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\t': json += "\\t"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        default:
          if (c < 0x20)
            json += ns::format("\\u%04x", static_cast<unsigned>(c));
          else
            json += ch;
      }
    }
  }
  json += '"';
}

}  // namespace kelvo
