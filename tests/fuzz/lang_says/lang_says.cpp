// Every registered language module's says slots, and the generic routines as a module puts them into
// its table, fed any token text with any pieces, tags and neighbours: no crash, no hang.
//
// Input: the slot, a flag byte (bit 0 a line break before the token, bit 1 one after it, bit 2 tokens
// around it, bit 3 a "Prn=" tag of the text, bit 4 a "Pau" tag, bits 5-6 which four entries the pieces
// are, bit 7 each piece a second time after itself), four (start, length) piece pairs, then the token's text.
#include <cstdint>
#include <string>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/Pipeline.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

namespace {

int fuzz_gen_says_init(NLPE_Context* c) { return LngSaysSetUp_gen(c, genSaysTable()); }

int fuzz_gen_init(NLPE_Context* c, const BB_DbLsTag*) {
  const LngHook hooks[32] = {};
  return LngSetUp_gen(c, nullptr, hooks, LngFree_gen);
}

kit::LangBench& bench() {
  static kit::LangBench b;
  static bool opened = false;
  if (!opened) {
    opened = true;
    for (const char* key : {"P#MATH#+", "P#MATH#-+", "P#MATH#x", "P#LOS*-", "P#LOS#=", "P#LOS#DEFAULT",
                            "P#LOS#PREFIX#LINE", "P#LOS#PREFIX#GROUP", "nasa", "a", "m", "s", "i"})
      b.word(key, 13, "m a s");
    // Some of the number readers' keys, so their words are made and their later steps reached.
    for (const char* key :
         {"P#NU#CHIFF2PL#12", "P#NU#CHIFF2PS#12", "P#NU#HUNDRED#1", "P#NU#BILLION#THOUSAND", "P#NU#CHIFFFR#04",
          "P#NU#UNACC1", "P#DA#YEAR#19", "P#DA#DAY#12", "P#TI#HOUR12", "P#CU#kr", "0", "1"})
      b.word(key, 41, "m a s i");
    // US English words, so that its readers go down their longer paths.
    for (const char* key : {"P#NU#CHIFF2PL#01", "P#NU#CHIFF2PS#01", "P#NU#MILLIONS", "P#CU#$", "P#CU#$sing",
                            "P#HR#NOON", "P#TEL#+", "P#FR#1/2"})
      b.word(key, 41, "m a");
    // Greek words: the gendered and declined forms, and an ordinal suffix with its case.
    for (const char* key : {"P#NU#CHIFF2P#12", "P#NU#HUNDREDF#1", "P#NU#THOUSANDF", "P#NU#HUNDRED#ONE"})
      b.word(key, 41, "m a");
    b.word("P#NU#DECL#os", 5, "#A");
    b.open();
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10 || size > 512) return 0;
  kit::LangBench& b = bench();
  if (!b.ctx) return 0;
  const int slot = data[0] % SAYS_SLOTS;
  const std::uint8_t flags = data[1];
  std::string text(reinterpret_cast<const char*>(data + 10), size - 10);
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return 0;
  int count = 0;
  const LngModule* modules = lngModules(&count);
  for (int m = 0; m <= count; ++m) {
    *b.ctx->says = {};
    *b.ctx->hooks = {};
    if (m < count) {
      // Modules that serve two ids read by the id.
      b.ctx->languageId = static_cast<std::int16_t>(modules[m].id);
      modules[m].saysInit(b.ctx);
      modules[m].init(b.ctx, nullptr);
    } else {
      fuzz_gen_says_init(b.ctx);
      fuzz_gen_init(b.ctx, nullptr);
    }
    b.reset();
    const std::string before = flags & 1 ? "ma\n" : "ma ";
    const std::string after = flags & 2 ? "\nmi" : " mi";
    b.chunk(flags & 4 ? before + text + after : text);
    if (flags & 4) b.token(0, "ma");
    NLPE_WordIn* t = b.token(static_cast<std::uint8_t>(slot), text);
    if (flags & 4) b.token(0, "mi");
    if (!t) continue;
    static const int kEntries[4][4] = {{0, 1, 2, 3}, {0, 2, 4, 6}, {8, 10, 12, 14}, {2, 6, 18, 24}};
    const int* entries = kEntries[(flags >> 5) & 3];
    for (int k = 0; k < 4; ++k) {
      const std::size_t start = data[2 + 2 * k] % (text.size() + 1);
      const std::size_t length = data[3 + 2 * k] % (text.size() - start + 1);
      if (!length) continue;
      b.piece(t, entries[k], text.substr(start, length), start);
      if (flags & 128) b.secondPiece(t, entries[k], text.substr(start, length), start + length);
    }
    if (flags & 8) b.tag(t, "Prn=" + text);
    if (flags & 16) b.tag(t, "Pau");
    b.say(slot, t);
    if (b.ctx->hooks->free) b.ctx->hooks->free(b.ctx);
  }
  return 0;
}
