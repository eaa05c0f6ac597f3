/*
 * Sets up the Swedish hooks and does the work between words: it loads the phoneme codes the later
 * rules use, puts pauses and commas into the word list, and sorts words into function-word
 * classes. sws_init registers the hooks, most of which are thin wrappers around a worker. The
 * pauses go in during the gra post hook, after the generic disambiguation.
 */
#include "lang/nlpe_sws/nlpe_sws.h"

#include <cstring>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

}  // namespace

int sws_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_sws;
  hooks[LNG_SLOT_GRA_POST] = gra_post_sws;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_sws;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_sws;
  hooks[LNG_SLOT_TON_POST] = ton_post_sws;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_SWS, hooks, sws_free);
}

int sws_free(NLPE_Context* c) { return LngFree_gen(c); }

int InitPostPhonetize_SWS(NLPE_Context* c) {
  // The last entry is filled from the "STI" rules' own phoneme set below.
  static const char* const kSymbols[18] = {"d",  "t",  "t_h", "l", "n", "s", "rd", "rt",  "rt_h",
                                           "rl", "rn", "rs",  "N", "r", "g", "k",  "k_h", nullptr};
  // The result is not used, since the last entry has yet to be filled; the loop below judges all
  // 18 together.
  InitPostPhonetize_gen(c, kSymbols, 18);
  if (!c || !c->postPhoCodes || c->postPhoCount < 18) return -1;
  // Without an "STI" phoneme list the last entry is 0.
  std::uint16_t zero = 0;
  if (c->sti && c->sti->phonemeList) {
    char symbol[] = "0";
    zero = getTransCode(symbol, c->sti->phonemeList);
  }
  c->postPhoCodes[17] = zero;
  for (int i = 0; i < 18; ++i) {
    if (c->postPhoCodes[i] == PHOCODE_ABSENT) return -1;
  }
  return 0;
}

int gra_pre_sws(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_sws(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // A 0 from the generic step ends the hook, and no pauses are inserted.
  if (Disambiguate_generic_post(s, c) == 0) return 0;
  return InsertPauseEx_Swedish(c, s) ? 1 : 0;
}

int phn2_pre_sws(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_SWS(c, s); }
int ton_pre_sws(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_SWS(c, s); }
int ton_post_sws(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneEmph_SWS(c, s); }

int InsertPauseEx_Swedish(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Word* before = w->previous;
    // A word of nature 43 gets a pause before it, unless it opens the text or already follows a
    // word of nature 28, 29, 44 or 45.
    if (natureOf(w) == 43 && before && before != s->wordHeader && !among(natureOf(before), {28, 29, 44, 45})) {
      Insert_NewWordEx(c, c->layerArena, before, nullptr, nullptr, w->wordIn, 0, 0, 45, 0, pause, "~");
      continue;
    }
    NLPE_WordIn* t = w->wordIn;
    NLPE_WordIn* u = t ? t->next : nullptr;
    // Two neighbouring tokens of type 10 get a comma between them, unless either is a single
    // blank.
    if (!u || t->type != 10 || u->type != 10) continue;
    if ((t->text && std::strcmp(t->text, " ") == 0) || (u->text && std::strcmp(u->text, " ") == 0)) continue;
    // The comma goes between the two tokens: after the word just before the next token's first word.
    NLPE_Word* at = u->firstWord ? u->firstWord->previous : nullptr;
    if (!at) continue;
    NLPE_Word* comma = Insert_NewWordEx(c, c->layerArena, at, nullptr, nullptr, t, 0, 0, 44, 0, pause, ",");
    // The walk goes on from the comma. The test runs per word, so a three-word token would
    // otherwise get a further comma for each word left.
    if (comma) w = comma;
  }
  return 1;
}

int FunctionWordSWS(NLPE_Context*, const NLPE_Word* w) {
  if (!w) return 0;
  const int n = w->type;
  // Read as an unsigned byte, so a stored -1 compares as 0xFF.
  const auto emphasis = static_cast<std::uint8_t>(w->signed2);
  // These types lose class 1 at emphasis 0xFF or 1, the next group only at 0xFF: with emphasis 1,
  // type 12 gives 0 but type 20 gives 1.
  if (among(n, {12, 15, 16, 17, 18, 19, 21, 22, 24, 25, 26, 27, 34, 35, 36, 37, 42, 43})) {
    return emphasis != 0xFF && emphasis != 1 ? 1 : 0;
  }
  if (among(n, {20, 39, 62})) return emphasis != 0xFF ? 1 : 0;
  // From here on the type alone decides, whatever the emphasis.
  if (among(n, {29, 54})) return 2;
  if (among(n, {28, 44, 45})) return 3;
  if (among(n, {33, 46})) return 4;
  return 0;
}

}  // namespace speech
