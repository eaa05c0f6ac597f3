// Any text through the firmware image parser: a parsed image always holds
// program lines the updater can send as they are.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "firmware/SLHexParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sl::SLHexParser parser;
  const bool ok = parser.parseHexText(std::string(reinterpret_cast<const char*>(data), size));
  if (!ok) {
    if (!parser.programLines().empty() || parser.error().empty()) std::abort();
    return 0;
  }
  if (parser.programLines().empty()) std::abort();
  std::size_t total = 0;
  for (const auto& line : parser.programLines()) {
    const std::int32_t n = line.length();
    if (n <= 0 || n % 2 != 0 || n > sl::SLHexParser::kMaxLineBytes) std::abort();
    if (line.getBytes().size() != static_cast<std::size_t>(n)) std::abort();
    if (line.address().size() != 6) std::abort();
    total += static_cast<std::size_t>(n);
  }
  if (parser.programBytes().size() != total) std::abort();
  return 0;
}
