/*
 * Registers the second French variant with the generic set-up: the hook table mostly points at
 * local wrappers that pass their arguments and result unchanged to the French routines, so a
 * change to those routines reaches this variant too.
 */
#include "lang/nlpe_frc/nlpe_frc.h"

#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

int frc_says_init(NLPE_Context* c) { return frf_says_init(c); }

int frc_init(NLPE_Context* c) {
  // Slots not assigned below stay null, LNG_SLOT_TON_POST among them, which frf_init fills with
  // ton_post_frf.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_frf;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_frc;
  hooks[LNG_SLOT_GRA_POST] = gra_post_frc;
  hooks[LNG_SLOT_PAU_PRE] = pau_pre_frc;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_frc;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_frc;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_FRF, hooks, frc_free);
}

int frc_free(NLPE_Context* c) { return frf_free(c); }

int gra_pre_frc(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return gra_pre_frf(c, s, extra); }
int gra_post_frc(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return gra_post_frf(c, s, extra); }
int pau_pre_frc(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return pau_pre_frf(c, s, extra); }
int phn2_pre_frc(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return phn2_pre_frf(c, s, extra); }
int ton_pre_frc(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return ton_pre_frf(c, s, extra); }

}  // namespace speech
