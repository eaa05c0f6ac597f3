// Any bytes through the JSON parser; whatever parses must write, and the
// written text must parse back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/codec/SBJSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kelvo::SBJsonParser parser;
  auto value = parser.fragmentWithString(text);
  if (!value) {
    if (parser.errorTrace().empty()) std::abort();  // a failure always says why
    return 0;
  }
  for (bool humanReadable : {false, true}) {
    kelvo::SBJsonWriter writer;
    writer.setHumanReadable(humanReadable);
    auto written = writer.stringWithFragment(*value);
    if (!written) std::abort();
    auto again = parser.fragmentWithString(*written);
    if (!again) std::abort();
    auto rewritten = writer.stringWithFragment(*again);
    if (!rewritten || *rewritten != *written) std::abort();
  }
  return 0;
}
