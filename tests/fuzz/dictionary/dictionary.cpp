// Any bytes as a dictionary database: a compiled image in either byte order, or a text dictionary that
// becomes one. What loads is searched and read entry by entry.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nlp/dict/DICTM.h"

using namespace speech;

// Loads the same bytes twice, first without and then with the symbol tables, and puts each loaded
// dictionary through the same searches and reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::uint8_t fold[256];
  for (int c = 0; c < 256; ++c) fold[c] = static_cast<std::uint8_t>(std::tolower(c));
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  // A null pointer ends the symbol list, and another ends the list of tables.
  static const char* voice[] = {"", "a", "i", "m", "s", "_", nullptr};
  static const char* const* tables[] = {voice, nullptr};
  for (int withTables = 0; withTables < 2; ++withTables) {
    BB_DbIdTag desc{};
    desc.source = bytes.data();
    desc.flags = BB_DB_MEMORY;
    desc.size = static_cast<std::uint32_t>(bytes.size());
    DICTM_DICO* head = nullptr;
    const int r = DICTM_loadDictEx(nullptr, nullptr, withTables ? tables : nullptr, &head, &desc, fold);
    if (r == 0) {
      if (!head) std::abort();
      static const char* texts[] = {"new york city", "a", "zz top", "A.B,C", "\xff\xfe x"};
      for (const char* t : texts) {
        const char* cursor = t;
        while (*cursor) {
          const char* before = cursor;
          FindInDictionaryBuff(head, &cursor, nullptr, ",.");
          // A search that leaves the cursor where it was ends this text; otherwise the loop would
          // never finish.
          if (cursor == before) break;
        }
      }
      // At most 64 entries are read, which bounds the time an input with a huge entry count can
      // take.
      const std::uint32_t n = head->entryCount < 64 ? head->entryCount : 64;
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t trans[300], pairs[80], out[600];
        // Both counts are passed by address, so they are set afresh for each entry. The 80 bytes
        // of pairs match a count of 40, two bytes for each.
        std::int32_t np = 40, na = 0;
        getAltTransFromDicoEx(head, static_cast<std::int32_t>(i), 3, &np, &na, sizeof trans, trans, pairs);
        // Starts at -1, one below the first feature index, so that value is exercised as well.
        for (int f = -1; f < head->featureCount && f < 16; ++f) {
          DICTM_getEntryGeneric(head, static_cast<std::int32_t>(i), out, sizeof out, f, 0, 0);
        }
      }
    } else if (head) {
      std::abort();
    }
    // Unloads until the call reports something other than 0. This also runs after a failed load,
    // when head is null.
    while (DICTM_unloadDict(&head) == 0) {
    }
  }
  return 0;
}
