/*
 * Registers the Spanish module's hooks with the shared framework and puts a pause between
 * neighbouring number tokens. sps_init hands over the symbol table and the hooks; each hook is a
 * thin adapter that drops the extra argument and calls the step doing the work. After words are
 * built, gra_post_sps runs numeral agreement, emphasis and pauses in that order over the one word
 * list in DLSTTS.
 */
#include "lang/nlpe_sps/nlpe_sps.h"

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// Must keep the order of SpsCode, which indexes it: "jj" at position 5 is SPS_jj. A symbol added
// to one needs the same place in the other.
const char* const kSymbols[SPS_CODES] = {"a",  "m",  "M",  "n",  "s",  "jj", "f",  "p",  "b", "k", "g",  "x",
                                         "W",  "N",  "t",  "d",  "nt", "tS", "dZ", "J",  "L", "T", "nc", "ni",
                                         "l",  "lt", "lc", "li", "rr", "sr", "sd", "st", "Z", "D", "B",  "G",
                                         "Bh", "Dh", "Gh", "ti", "z",  "i",  "u",  "j",  "w", "e", "o"};

}  // namespace

int InitPostPhonetize_SPS(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, SPS_CODES); }

int sps_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_sps;
  hooks[LNG_SLOT_GRA_POST] = gra_post_sps;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_sps;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_sps;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_SPS, hooks, sps_free);
}

int sps_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_sps(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_sps(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 1;
  postword_spanish(c, s);
  // The results of these steps are ignored, so one that does nothing does not stop the next.
  InsertEmphasisGlot(c->layerArena, c, s);
  InsertPauseEx_Spanish(c, s);
  return 1;
}

int phn2_pre_sps(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_SPS(c, s); }

int ton_pre_sps(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_SPS(c, s); }

int InsertPauseEx_Spanish(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  // A token that is exactly one space does not count as a number, even with type 10.
  auto blank = [](const NLPE_WordIn* t) { return t->text && t->text[0] == ' ' && t->text[1] == 0; };
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    const NLPE_WordIn* t = w->wordIn;
    const NLPE_WordIn* next = t ? t->next : nullptr;
    // Two bare numbers in a row would run into each other: the last word of the first gets a pause.
    if (!next || t->type != 10 || next->type != 10 || blank(t) || blank(next)) continue;
    // True only on the last word of a number, so one spoken as several words gets no pause inside
    // it.
    if (!next->firstWord || w->next != next->firstWord) continue;
    NLPE_Word* comma = Insert_NewWordEx(c, c->layerArena, w, nullptr, nullptr, w->wordIn, 0, 0, 44, 0, pause, ",");
    // Stepping onto the inserted word is needed: it is given the same token, so visiting it in
    // turn could meet the same test and insert again.
    if (comma) w = comma;
  }
  return 1;
}

}  // namespace speech
