/*
 * Connects the Italian rules and readers to the shared language code. iti_init puts the hooks in a
 * slot table and hands it to LngSetUp_gen together with the code table's set-up and iti_free,
 * while iti_says_init registers the readers separately. The small hook functions drop the extra
 * argument and call their workers.
 */
#include "lang/nlpe_iti/nlpe_iti.h"

#include "lang/common/ReaderSlots.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

int InitPostPhonetize_ITI(NLPE_Context* c) {
  // The position in this list is the ItiCode value ("mm" at 4 is ITI_MM), so both must change
  // together or the rules compare with the wrong sound.
  static const char* const kSymbols[ITI_CODES] = {"o",  "a", "n", "m", "mm", "@", "dz",
                                                  "ts", "p", "k", "J", "j",  "s", "z"};
  return InitPostPhonetize_gen(c, kSymbols, ITI_CODES);
}

int iti_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_iti, sayTel_iti, sayDate_iti, sayTime_iti, sayFraction_iti}));
}

int iti_init(NLPE_Context* c) {
  // Slots not assigned below stay null.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_iti;
  hooks[LNG_SLOT_GRA_POST] = gra_post_iti;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_iti;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_iti;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_ITI, hooks, iti_free);
}

int iti_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_iti(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_iti(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (c) InsertEmphasisGlot(c->layerArena, c, s);
  return postword_italian(s, c);
}

int phn2_pre_iti(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_ITI(c, s); }

int ton_pre_iti(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_ITI(c, s); }

}  // namespace speech
