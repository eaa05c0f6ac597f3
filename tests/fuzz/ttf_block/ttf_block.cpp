// Any bytes as the rule engine's language block: swapped if it asks, selected, and every rule program
// run over a short text before the clause is turned into frames.
#include <cstdint>
#include <cstring>
#include <vector>

#include "nlp/redezi/TTF.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 18)) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  alignas(16) static std::uint8_t arena[256 * 1024];
  TTF_Pool* pool = ttf_poolCreate(arena, sizeof arena);
  auto* e = reinterpret_cast<TTF_Engine*>(tts_ctrl(nullptr, TTF_FINIT, reinterpret_cast<std::intptr_t>(pool)));
  if (!e) return 0;
  TTF_LangBlock block{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  tts_ctrl(e, TTF_FSWAPLANG, reinterpret_cast<std::intptr_t>(&block));
  if (tts_ctrl(e, TTF_FLANG, reinterpret_cast<std::intptr_t>(&block)) == 0) {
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
  tts_ctrl(e, TTF_FEXIT, 0);
  return 0;
}
