/*
 * Plugs the Turkish rules into the general language setup: tut_init fills a hook table whose small
 * adapters pass the context and sentence on to the workers, and tut_free hands the teardown back
 * to the general code.
 */
#include "lang/nlpe_tut/nlpe_tut.h"

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

int tut_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_tut;
  hooks[LNG_SLOT_GRA_POST] = gra_post_tut;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_tut;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_tut;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_TUT, hooks, tut_free);
}

int tut_free(NLPE_Context* c) { return LngFree_gen(c); }

int InitPostPhonetize_TUT(NLPE_Context* c) {
  // The order must follow TutPho, since rules compute with the indexes: voicing adds the offset of
  // a matched stop to TUT_B, so "t" at 2 gives 3 + 2 = 5, "d".
  static const char* const kSymbols[TUT_PHO_COUNT] = {"p", "tS", "t", "b", "dZ", "d", "?", "R", "r",
                                                      "i", "1",  "e", "a", "u",  "o", "y", "2"};
  return InitPostPhonetize_gen(c, kSymbols, TUT_PHO_COUNT);
}

int gra_pre_tut(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }
int gra_post_tut(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return c ? InsertEmphasisGlot(c->layerArena, c, s) : 0; }
int phn2_pre_tut(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_TUT(c, s); }
int ton_pre_tut(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_TUT(c, s); }

}  // namespace speech
