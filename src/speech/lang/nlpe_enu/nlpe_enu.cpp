// The US English module's set-up, free and stage hooks.
#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/common/ReaderSlots.h"

#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// Connects US English to the shared engine: enu_says_init registers the readers, and enu_init the
// stage hooks with the symbol set-up and free routines. The hooks are thin adapters that reorder
// arguments and drop the extra one. This table is indexed by EnuCode, so both must keep the same
// order: ENU_FLAP is "4", ENU_K_H "k_h".
const char* const kCodeSymbols[ENU_CODES] = {"4", "i", "EI", "@", "d", "z", "r",   "r=",  "I",
                                             "N", "s", "v",  "t", "p", "k", "t_h", "p_h", "k_h"};

}  // namespace

int InitPostPhonetize_ENU(NLPE_Context* c) { return InitPostPhonetize_gen(c, kCodeSymbols, ENU_CODES); }

int enu_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_enu, sayTel_enu, sayDate_enu, sayTime_enu, sayFraction_enu}));
}

int enu_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_enu;
  hooks[LNG_SLOT_GRA_POST] = gra_post_enu;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_enu;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_eng;
  hooks[LNG_SLOT_TON_POST] = ton_post_eng;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_ENU, hooks, enu_free);
}

int enu_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_enu(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_enu(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  Disambiguate_generic_post(s, c);
  // InsertPauseEx_UsEnglish tests for a null context itself, but c->layerArena is read before the
  // call, so the check is needed here too.
  if (c) InsertPauseEx_UsEnglish(c->layerArena, c, s);
  return 1;
}

int phn2_pre_enu(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_ENU(c, s); }

}  // namespace speech
