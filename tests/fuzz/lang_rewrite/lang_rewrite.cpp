// Any bytes as the "PST" rule table, over a phoneme layer the first bytes describe: the rewrite must end,
// keep every phoneme and leave the layer linked. Then the US English module's hooks (post-lexical rules,
// pauses, tones) over the same layer, its words named "the", "and", "'s" ...: the layer stays linked and
// counted.
//
// Input: a count n, then n phoneme bytes (bits 0-3 the phoneme, bit 4 a stress mark of 1, or 3 with bit
// 7; bit 5 ends the syllable, bit 6 the word), then the resource.
#include <cstdint>
#include <string>
#include <vector>

#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/PostPho.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  static kit::LangBench bench;
  static const bool ready = bench.open();
  if (!ready) return 0;
  bench.reset();
  const std::size_t n = data[0] % 48 + 1;
  if (size < 1 + n) return 0;
  std::vector<kit::BenchWord> words(1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[1 + i];
    std::string symbol = bench.phonemes[1 + (b & 0x0F) % (bench.phonemes.size() - 1)].symbol;
    if (b & 0x10) symbol += b & 0x80 ? "3" : "1";
    words.back().phonemes += symbol + " ";
    if (b & 0x20) words.back().phonemes += ". ";
    if (b & 0x40 && i + 1 < n) words.emplace_back();
  }
  static const char* const kTexts[] = {"the", "and", "'s", "The", "x"};
  for (std::size_t w = 0; w < words.size(); ++w) words[w].text = kTexts[(w + data[0]) % 5];
  bench.layers(words);

  std::vector<std::uint8_t> bytes(data + 1 + n, data + size);
  BB_DbIdTag desc{};
  desc.source = bytes.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(bytes.size());
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  if (!h) return 0;
  alignas(16) static std::uint8_t block[4096];
  X_FIFO_Desc ad{sizeof block, 0, block};
  X_FIFO* arena = createFIFO(&ad);
  PostPhoRules* rules = creatPostPhoRules(arena, h);
  const std::int32_t before = bench.s->phonemeCount;
  bench.ctx->postPho = rules;
  rewrite_post_gen(bench.ctx, bench.s, 0);
  bench.ctx->postPho = nullptr;
  std::int32_t linked = 1;
  for (NLPE_Phoneme* p = bench.s->phonemeHeader->next; p; p = p->next) {
    if (p->previous->next != p) __builtin_trap();
    ++linked;
  }
  if (linked != before || bench.s->phonemeCount != before) __builtin_trap();
  BB_dbClose(h);

  *bench.ctx->says = {};
  *bench.ctx->hooks = {};
  enu_says_init(bench.ctx);
  enu_init(bench.ctx);
  for (int slot : {LNG_SLOT_GRA_POST, LNG_SLOT_PHN2_PRE, LNG_SLOT_TON_PRE, LNG_SLOT_TON_POST}) {
    if (bench.ctx->hooks->hooks[slot]) bench.ctx->hooks->hooks[slot](bench.ctx, bench.s, 0);
  }
  if (bench.ctx->hooks->free) bench.ctx->hooks->free(bench.ctx);
  linked = 1;
  for (NLPE_Phoneme* p = bench.s->phonemeHeader->next; p; p = p->next) {
    if (p->previous->next != p) __builtin_trap();
    ++linked;
  }
  if (linked != bench.s->phonemeCount) __builtin_trap();
  return 0;
}
