// Any bytes as a classification tree table of "PRO" (a node count, the nodes, their jumps), walked with
// features taken from its first bytes; every walk must end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "nlp/nlpe/Syllables.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_DbIdTag desc{};
  desc.source = bytes.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(bytes.size());
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  if (!h) return 0;
  std::uint32_t count = 0;
  std::memcpy(&count, data, 4);
  count %= 4096;
  std::int16_t features[CART_FEATURES] = {};
  for (int i = 0; i < CART_FEATURES && static_cast<std::size_t>(4 + i) < size; ++i) features[i] = data[4 + i] % 16;
  GetCART(h, 4, 4 + 4 * count, features);
  BB_dbClose(h);
  return 0;
}
