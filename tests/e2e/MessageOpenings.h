// Telling a posted message's event by the words its localised format opens with.
#pragma once

#include <string>

#include "foundation/Identity.h"

namespace kelvo::e2e {

// The words of a localised message format's opening: the longest text between its "%@".
inline std::string openingWords(const char* key) {
  const std::string format = LocStr(key);
  std::string words;
  for (std::size_t at = 0; at <= format.size();) {
    std::size_t next = format.find("%@", at);
    if (next == std::string::npos) next = format.size();
    if (next - at > words.size()) words = format.substr(at, next - at);
    at = next + 2;
  }
  return words;
}

}  // namespace kelvo::e2e
