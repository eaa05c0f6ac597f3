// Any bytes as the rule engine's language block: swapped if it asks, selected, and every rule program
// run over a short text before the clause is turned into frames.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "nlp/redezi/TTF.h"
#include "nlp/redezi/ZIV_TTF.h"

using namespace speech;

namespace {

// The same bytes through the text-processing object: the first two bytes give the length of a "PHTB"
// table that follows; the rest is the language block.
void throughTheFrontEnd(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const std::size_t phtbLength = std::min<std::size_t>((data[0] << 8) | data[1], size - 2);
  std::vector<std::uint8_t> phtb(data + 2, data + 2 + phtbLength);
  std::vector<std::uint8_t> database(16, 0);
  database[8] = 150;
  database.insert(database.end(), data + 2 + phtbLength, data + size);
  BB_DbIdTag dbs[2]{{database.data(), {}, 12, 0, static_cast<std::uint32_t>(database.size())},
                    {phtb.data(), {}, 12, 0, static_cast<std::uint32_t>(phtb.size())}};
  BB_DbLsTag list[3]{{"TTF", &dbs[0]}, {"PHT", &dbs[1]}, {"", nullptr}};
  ZIV_TTF_Options options{1200, {0, 1}};
  BB_MemRec mem[4]{};
  if (ZIV_TTF_alloc(&options, mem, 4) != 4) return;
  std::vector<std::uint8_t> block(mem[0].size + 16);
  std::uint8_t* base = block.data();
  while (reinterpret_cast<std::uintptr_t>(base) % 16) ++base;
  mem[0].base = base;
  int error = 0;
  ZIV_TTF* o = ZIV_TTF_init(&mem[0], &options, list, &error, nullptr);
  if (!o) return;
  if (ZIV_TTF_Text* t = ZIV_TTF_initTextProcessingObj(o, nullptr, &error)) {
    std::int32_t count = 0;
    if (ZIV_TTF_textProcessing(o, t, "Ab \\mrk=3\\ nest 12. Tak!", &count) >= 0) {
      std::uint8_t out[64];
      // Read until a read gives nothing more (or fails).
      for (int n = 0; n < 1000 && ZIV_TTF_readTextProcessingObj(o, t, 4, out, sizeof out) > 0; ++n) {
      }
    }
  }
  ZIV_TTF_free(o, &mem[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 18)) return 0;
  throughTheFrontEnd(data, size);
  std::vector<std::uint8_t> bytes(data, data + size);
  alignas(16) static std::uint8_t arena[256 * 1024];
  TTF_Pool* pool = ttf_poolCreate(arena, sizeof arena);
  auto* e = reinterpret_cast<TTF_Engine*>(tts_ctrl(nullptr, finit, reinterpret_cast<std::intptr_t>(pool)));
  if (!e) return 0;
  TTF_LangBlock block{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  tts_ctrl(e, fswaplang, reinterpret_cast<std::intptr_t>(&block));
  if (tts_ctrl(e, flang, reinterpret_cast<std::intptr_t>(&block)) == 0) {
    static const char text[] = " ang nest sissa tak 12 ";
    insert_els(e, true, text, text + sizeof text - 1);
    for (int s = TTF_SEC_WORD; s <= TTF_SEC_COMPOUND; ++s) contwork(e, s);
    char shown[128];
    disp_els(e, e->wordList.next, &e->wordList, shown, sizeof shown);
    if (op_start(e, 0) == 0)
      for (int n = 0; n < 40000 && tts_frame(e, nullptr, nullptr); ++n) {
      }
    // The same engine fed through its character entry.
    free_lists(e);
    static const char said[] = "Ab 12, nest\r\rtak \x01\x05\x01\x02ang! \x02AN\x02 x\x17";
    for (const char* c = said; *c;) {
      const int r = tts_char(e, static_cast<std::uint8_t>(*c));
      if (r != 2) ++c;
      if (r != 0)
        for (int n = 0; n < 40000 && tts_frame(e, nullptr, nullptr); ++n) {
        }
    }
  }
  tts_ctrl(e, fexit, 0);
  return 0;
}
