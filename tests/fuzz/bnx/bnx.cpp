// Any bytes as a "BNX" pre-processing resource, read as the engine loads it and then run over a fixed
// mixed text in the direction the last byte picks; the markers are cut into tokens.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nlp/bnx/AO.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  BB_DbIdTag desc{};
  desc.source = bytes.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(bytes.size());
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  if (!h) return 0;
  alignas(16) static std::uint8_t block[96 * 1024];
  X_FIFO_Desc ad{sizeof block, 0, block};
  X_FIFO* arena = createFIFO(&ad);
  std::int16_t id = 0;
  std::uint8_t* lid = nullptr;
  std::uint8_t* vectors = nullptr;
  std::int16_t** tables = nullptr;
  if (AO_readBinFile(h) && (lid = LID_read(arena, h, &id)) && (vectors = ISL_creatIslVectors(arena, h))) {
    tables = AONLPE_mkTranslationValues(h, arena, nullptr);
    static const char text[] = " abc 12, 3.14 Xy! 2011-05-01 09:30 a@b.c";
    const std::int32_t length = static_cast<std::int32_t>(sizeof text - 1);
    std::uint8_t t[sizeof text + 1] = {};
    std::memcpy(t, text, sizeof text);
    std::uint8_t range[sizeof t] = {}, special[sizeof t] = {}, m0[sizeof t] = {}, m1[sizeof t] = {};
    std::uint8_t* markers[] = {m0, m1, nullptr};
    // The last byte picks the direction, so both are fuzzed.
    AO_TextLayer layer{vectors, t, range, special, markers, static_cast<std::uint8_t>(data[size - 1] & 0x80)};
    if (AO_parser(arena, &layer, h, length) == 0) {
      for (std::int32_t at = 0; at < length;) {
        std::uint8_t v = 0;
        std::int32_t p = 0, n = 0;
        const std::int32_t next = AO_POST_strTokMain(m0 + at, length - at, &v, &p, &n);
        if (next <= 0) break;
        if (at + p + n > length) std::abort();
        AO_POST_strTokSubs(at + p, markers, n, 1, &p, &n);
        at += next;
      }
    }
  }
  if (tables) AONLPE_destroyTranslationValues(tables, arena);
  ISL_destroyIslVectors(arena, vectors);
  LID_destroy(arena, lid);
  BB_dbClose(h);
  return 0;
}
