// Any bytes as the "PST" rule table, over a phoneme layer the first bytes describe: the rewrite must end,
// keep every phoneme and leave the layer linked. Then the US English module's hooks (post-lexical rules,
// pauses, tones) over the same layer, its words named "the", "and", "'s" ...: the layer stays linked and
// counted. Then the phoneme rules and tones of the modules that delete, insert and merge phonemes across
// words (French, both variants, and Italian) over the same layer, its latent-consonant classes and word
// natures taken from the bytes too: the layer stays linked and counted. Then the Turkish rules over words
// named as endings after an apostrophe, last the Czech joints over one-letter prepositions, voiced
// clusters and liaison phonemes.
//
// Input: a count n, then n phoneme bytes (bits 0-3 the phoneme, bit 4 a stress mark of 1, or 3 with bit
// 7; bit 5 ends the syllable, bit 6 the word), then the resource.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lang/nlpe_cas/nlpe_cas.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_eni/nlpe_eni.h"
#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_frc/nlpe_frc.h"
#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "lang/nlpe_pob/nlpe_pob.h"
#include "lang/nlpe_poe/nlpe_poe.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "lang/nlpe_spm/nlpe_spm.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "lang/nlpe_spu/nlpe_spu.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/PostPho.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

namespace {

// The chunk's count includes the layer's header.
void checkLinked(DLSTTS* s) {
  std::int32_t linked = 1;
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) {
    if (p->previous->next != p) __builtin_trap();
    ++linked;
  }
  if (linked != s->phonemeCount) __builtin_trap();
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (w->previous->next != w) __builtin_trap();
  }
}

// Words of the input's phonemes, a byte each: the low four bits choose the phoneme, 0x10 stresses it
// (when asked), 0x20 ends a syllable after it, 0x40 ends the word, whose text and nature the byte chooses.
std::vector<kit::BenchWord> wordsOf(const kit::LangBench& bench, const std::uint8_t* data, std::size_t n,
                                    const char* const (&texts)[6], const int (&natures)[8], bool stress) {
  std::vector<kit::BenchWord> words(1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[1 + i];
    words.back().phonemes += bench.phonemes[1 + (b & 0x0F) % (bench.phonemes.size() - 1)].symbol;
    words.back().phonemes += stress && b & 0x10 ? "1 " : " ";
    if (b & 0x20) words.back().phonemes += ". ";
    if (b & 0x40 && i + 1 < n) {
      words.back().text = texts[b % 6];
      words.back().nature = natures[(b >> 1) % 8];
      words.emplace_back();
    }
  }
  return words;
}

// A byte with 0x80 puts bits of itself into its phoneme's high byte.
void markCodes(kit::LangBench& bench, const std::uint8_t* data, std::size_t n) {
  std::size_t i = 0;
  for (NLPE_Phoneme* p = bench.s->phonemeHeader->next; p && i < n; p = p->next, ++i) {
    if (data[1 + i] & 0x80) p->code = static_cast<std::uint16_t>(p->code | (data[1 + i] % 8) << 8);
  }
}

// The module hooks over the layer: word texts and natures, and liaison classes of the phonemes, from the
// phoneme bytes.
void moduleRules(kit::LangBench& bench, const std::uint8_t* data, std::size_t n) {
  static const char* const kTexts[] = {"les", "P#NU#CHIFF2PL#01", "ans", "reste", "P#NU#MILLIONS", "perch\xE9"};
  static const int kNatures[] = {13, 41, 15, 58, 40, 29, 11, 24};
  for (std::int16_t id : {kLanguageFrench, kLanguageFrenchSecond, kLanguageItalian}) {
    *bench.ctx->hooks = {};
    bench.ctx->languageId = id;
    if (id == kLanguageItalian) {
      iti_init(bench.ctx);
    } else if (id == kLanguageFrench) {
      frf_init(bench.ctx);
    } else {
      frc_init(bench.ctx);
    }
    bench.reset();
    bench.chunk("x");
    bench.token(static_cast<std::uint8_t>(data[1] % 12), "x");
    bench.layers(wordsOf(bench, data, n, kTexts, kNatures, false));
    markCodes(bench, data, n);
    for (int slot : {13, 18, 22, 23}) bench.hook(slot);
    checkLinked(bench.s);
    if (bench.ctx->hooks->free) bench.ctx->hooks->free(bench.ctx);
  }
  bench.ctx->languageId = static_cast<std::int16_t>(kit::kKitLanguageId);
}

// The Turkish rules, which insert a glottal stop across words and move the stress and vowels of an ending
// written after an apostrophe: words named as endings, abbreviations and "da".
void turkishRules(kit::LangBench& bench, const std::uint8_t* data, std::size_t n) {
  static const char* const kTexts[] = {"'e", "'ler", "da", "'", "x", "de"};
  static const int kNatures[] = {13, 49, 43, 25, 29, 44, 28, 54};
  *bench.ctx->hooks = {};
  bench.ctx->languageId = 0x4856;
  tut_init(bench.ctx);
  bench.reset();
  bench.chunk("x");
  bench.token(static_cast<std::uint8_t>(data[1] % 12), "x");
  bench.layers(wordsOf(bench, data, n, kTexts, kNatures, true));
  for (int slot : {13, 18, 22}) bench.hook(slot);
  checkLinked(bench.s);
  if (bench.ctx->hooks->free) bench.ctx->hooks->free(bench.ctx);
  bench.ctx->languageId = static_cast<std::int16_t>(kit::kKitLanguageId);
}

// The Czech joints, which insert glottal stops, delete liaison phonemes and rewrite clusters: a voice of
// voiced and voiceless obstruents, words named as the one-letter prepositions.
void czechRules(const std::uint8_t* data, std::size_t n) {
  static kit::LangBench bench;
  static const bool ready = [] {
    bench.phonemes = {{"#", 0, 0}, {"a", 1, 0}, {"i:", 1, 0}, {"_", 5, 0}, {"b", 7, 2},  {"z", 7, 2},
                      {"d", 7, 2}, {"p", 7, 1}, {"s", 7, 1},  {"t", 7, 1}, {"m", 10, 2}, {"?", 6, 0}};
    bench.codePage = 1250;
    bench.languageId = 0x3456;
    return bench.open();
  }();
  if (!ready) return;
  static const char* const kTexts[] = {"k", "s", "v", "z", "x", "S"};
  static const int kNatures[] = {24, 79, 13, 29, 28, 46, 11, 25};
  bench.reset();
  bench.layers(wordsOf(bench, data, n, kTexts, kNatures, true));
  markCodes(bench, data, n);
  for (int slot : {LNG_SLOT_PHN2_PRE, LNG_SLOT_TON_PRE, LNG_SLOT_TON_POST}) bench.hook(slot);
  checkLinked(bench.s);
}

}  // namespace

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

  // The English modules' hooks under their own ids, whose junction rows differ.
  const std::int16_t id = bench.ctx->languageId;
  const std::pair<std::int16_t, int (*)(NLPE_Context*)> english[] = {{0x3756, eng_init}, {0x4D56, eni_init}};
  for (const auto& [language, init] : english) {
    bench.ctx->languageId = language;
    *bench.ctx->hooks = {};
    init(bench.ctx);
    for (int slot : {LNG_SLOT_PHN2_PRE, LNG_SLOT_TON_PRE, LNG_SLOT_TON_POST}) {
      if (bench.ctx->hooks->hooks[slot]) bench.ctx->hooks->hooks[slot](bench.ctx, bench.s, 0);
    }
    if (bench.ctx->hooks->free) bench.ctx->hooks->free(bench.ctx);
  }
  bench.ctx->languageId = id;
  linked = 1;
  for (NLPE_Phoneme* p = bench.s->phonemeHeader->next; p; p = p->next) {
    if (p->previous->next != p) __builtin_trap();
    ++linked;
  }
  if (linked != bench.s->phonemeCount) __builtin_trap();

  moduleRules(bench, data, n);
  // The Polish, Russian, Spanish, Portuguese and Catalan phoneme, tone and emphasis passes over the same
  // layer: they insert and delete phonemes, so only the links are checked. The Spanish and Portuguese
  // variants read their own id.
  using SetUp = int (*)(NLPE_Context*);
  struct Module {
    std::int16_t id;
    SetUp saysInit, init;
  };
  const std::int16_t ownId = bench.ctx->languageId;
  const Module modules[] = {{ownId, pop_says_init, pop_init},  {ownId, rur_says_init, rur_init},
                            {0x4656, sps_says_init, sps_init}, {0x3D56, spm_says_init, spm_init},
                            {0x3E56, spu_says_init, spu_init}, {0x4556, poe_says_init, poe_init},
                            {0x4456, pob_says_init, pob_init}, {0x4E56, cas_says_init, cas_init}};
  for (const auto& [language, saysInit, init] : modules) {
    bench.ctx->languageId = language;
    saysInit(bench.ctx);
    init(bench.ctx);
    for (int slot : {LNG_SLOT_PHN2_PRE, LNG_SLOT_TON_PRE, LNG_SLOT_TON_POST}) bench.hook(slot);
    std::int32_t count = 1;  // the header counts
    for (NLPE_Phoneme* p = bench.s->phonemeHeader->next; p; p = p->next) {
      if (p->previous->next != p) __builtin_trap();
      ++count;
    }
    if (count != bench.s->phonemeCount) __builtin_trap();
    if (bench.ctx->hooks->free) bench.ctx->hooks->free(bench.ctx);
  }
  bench.ctx->languageId = ownId;
  turkishRules(bench, data, n);
  czechRules(data, n);
  return 0;
}
