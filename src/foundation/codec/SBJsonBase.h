#pragma once
// Common base of the JSON parser, writer and facade: the error trace and the
// nesting limit.

#include <cstdint>
#include <string>
#include <vector>

#include "ns/Error.h"

namespace kelvo {

inline constexpr const char* SBJSONErrorDomain = "app.kelvo.json";

// The codes are shared by parser and writer.
enum SBJsonErrorCode : int {
  kSBJsonErrorUnsupported = 1,       // value that cannot be written
  kSBJsonErrorParseNumber = 2,       // malformed number
  kSBJsonErrorParse = 3,             // unexpected character, missing separator or value
  kSBJsonErrorFragment = 4,          // fragment where an object or array is required
  kSBJsonErrorControl = 5,           // raw control character in a string
  kSBJsonErrorUnicode = 6,           // bad \u escape
  kSBJsonErrorDepth = 7,             // nesting deeper than maxDepth
  kSBJsonErrorEscape = 8,            // illegal escape
  kSBJsonErrorTrailingComma = 9,     // trailing comma
  kSBJsonErrorTrailingGarbage = 10,  // text after the value
  kSBJsonErrorEOF = 11,              // end of input
  kSBJsonErrorInput = 12,            // no input
};

// userInfo keys of the errors in a trace.
inline constexpr const char* kSBJsonLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* kSBJsonUnderlyingErrorKey = "NSUnderlyingError";

// An ns::Error carried inside another error's userInfo as its underlying error.
class SBJsonUnderlyingError : public ns::Object {
 public:
  explicit SBJsonUnderlyingError(ns::Error error) : error_(std::move(error)) {}
  ~SBJsonUnderlyingError() override;
  const ns::Error& error() const { return error_; }
  std::string description() const override { return error_.description(); }
  KELVO_CLASS(NSError, ns::Object)

  ns::Error error_;
};

class SBJsonBase {
 public:
  static constexpr std::uint32_t kDefaultMaxDepth = 512;
  // With maxDepth 0 the limit is off; recursion is still cut here so that hostile
  // input cannot exhaust the stack.
  static constexpr std::uint32_t kHardDepthLimit = 4096;

  SBJsonBase() = default;
  virtual ~SBJsonBase() = default;

  // Errors of the last failed call, innermost first; empty when there were none.
  std::vector<ns::Error> errorTrace() const { return errorTrace_; }
  std::uint32_t depth() const { return depth_; }
  std::uint32_t maxDepth() const { return maxDepth_; }
  virtual void setMaxDepth(std::uint32_t maxDepth) { maxDepth_ = maxDepth; }

  // The trace as one text, as the console lines show it.
  static std::string describeTrace(const std::vector<ns::Error>& trace);

 protected:
  void addErrorWithCode_description(int code, const std::string& text);
  void clearErrorTrace() { errorTrace_.clear(); }
  // Enters one nesting level; false (with error 7) when that goes too deep.
  bool enterLevel();

  std::vector<ns::Error> errorTrace_;
  std::uint32_t depth_ = 0;
  std::uint32_t maxDepth_ = kDefaultMaxDepth;
};

}  // namespace kelvo
