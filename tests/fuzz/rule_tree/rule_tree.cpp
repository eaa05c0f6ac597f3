// Any bytes as a rule-tree resource, loaded with and without the voice's phoneme names, then walked over
// a few words in the direction the tree gives; every walk must end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "nlp/nlpe/RuleTree.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  static const char* const names[] = {"#", "a", "i", "m", "s", "_", nullptr};
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_DbIdTag desc{};
  desc.source = bytes.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(bytes.size());
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  if (!h) return 0;
  alignas(16) static std::uint8_t block[256 * 1024];
  for (const bool withNames : {true, false}) {
    X_FIFO_Desc ad{sizeof block, 0, block};
    X_FIFO* arena = createFIFO(&ad);
    RRomTree* tree = RRomTreeEx(arena, arena, withNames ? names : nullptr, h);
    PhonetVector* vector = tree ? InitPhonetVectorEx(arena, tree, 5) : nullptr;
    if (!vector) continue;
    for (const char* word : {"", "mash", "simmas", "\xfd\xfe\xff"}) {
      std::uint16_t codes[64];
      std::int32_t from[64];
      TranscribeEx(arena, h, word, codes, tree, vector, 5, 63);
      TranscribeAlign(arena, h, word, codes, tree, vector, 5, from, 63);
    }
  }
  BB_dbClose(h);
  return 0;
}
