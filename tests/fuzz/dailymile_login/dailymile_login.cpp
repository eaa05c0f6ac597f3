// Any bytes as the URL a sign-in redirect hands back: its fragment read as fields.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "social/dailymile/Dailymile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  std::string url(reinterpret_cast<const char*>(data), size);
  auto fields = kelvo::Dailymile::loginFieldsFromURL(url);
  if (fields && url.find('#') == std::string::npos) std::abort();
  if (!fields && url.find('#') != std::string::npos) std::abort();
  return 0;
}
