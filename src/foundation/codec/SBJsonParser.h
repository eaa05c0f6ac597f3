#pragma once
// JSON text to values. Numbers become ns::Decimal made from their exact text;
// objects become ns::Dict (a repeated key keeps the last value). Strict in most
// things; lenient in that commas between members are optional and the
// whitespace class includes vertical tab and form feed.

#include <optional>
#include <string_view>

#include "foundation/codec/SBJsonBase.h"
#include "ns/Value.h"

namespace kelvo {

// The parsing half, answered by SBJsonParser and by the SBJSON facade.
class SBJsonParserProtocol {
 public:
  virtual ~SBJsonParserProtocol() = default;
  // The parsed object or array; nullopt on failure (see errorTrace) or for no text.
  virtual std::optional<ns::Value> objectWithString(std::optional<std::string_view> repr) = 0;
};

class SBJsonParser : public SBJsonBase, public SBJsonParserProtocol {
 public:
  SBJsonParser() = default;
  SBJsonParser(const SBJsonParser&) = delete;
  SBJsonParser& operator=(const SBJsonParser&) = delete;

  // The top level must be an object or an array.
  std::optional<ns::Value> objectWithString(std::optional<std::string_view> repr) override;
  // Any JSON value at the top level.
  std::optional<ns::Value> fragmentWithString(std::optional<std::string_view> repr);

 private:
  bool scanValue(ns::Value& o);
  bool scanRestOfArray(ns::Value& o);
  bool scanRestOfDictionary(ns::Value& o);
  bool scanRestOfString(std::string& o);
  bool scanRestOfNull(ns::Value& o);
  bool scanRestOfTrue(ns::Value& o);
  bool scanRestOfFalse(ns::Value& o);
  bool scanNumber(ns::Value& o);
  bool scanUnicodeChar(std::uint32_t& x);
  bool scanHexQuad(std::uint32_t& x);
  void skipWhitespace();
  // The byte at the scan position, 0 at the end of input.
  unsigned char peek(std::size_t ahead = 0) const {
    return c_ + ahead < text_.size() ? static_cast<unsigned char>(text_[c_ + ahead]) : 0;
  }

  std::string_view text_;
  std::size_t c_ = 0;  // scan position in text_
};

}  // namespace kelvo
