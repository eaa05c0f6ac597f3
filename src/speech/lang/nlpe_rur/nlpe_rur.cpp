/*
 * Connects the Russian stages to the shared engine. rur_init registers the phoneme table's
 * initialiser, the stage hooks and the release function, while rur_says_init separately registers
 * the readers. The hooks are thin adapters that ignore their extra argument and forward to the
 * Russian passes.
 */
#include "lang/nlpe_rur/nlpe_rur.h"
#include "lang/common/ReaderSlots.h"

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// Voiceless obstruents (0-16) and their voiced partners 17 places on, full vowels (34-43) and their
// reduced forms 10 places on (several share a code), then "@", "$=" and the glottal stop.
const char* const kSymbols[57] = {
    "p", "p'", "t", "t'", "k", "k'", "f", "f'", "s", "s'", "x",  "ts",  "tS", "tS'", "S",  "SS", "S'", "b",  "b'",
    "d", "d'", "g", "g'", "v", "v'", "z", "z'", "G", "dz", "dZ", "dZ'", "Z",  "ZZ",  "Z'", "i",  "1",  "e",  "u",
    "{", "}",  "9", "E",  "A", "o",  "$", "I",  "$", "U",  "$",  "Y",   "$",  "I",   "V",  "V",  "@",  "$=", "?",
};

}  // namespace

// PostPhonetize_RUR addresses this table by fixed position, so reordering it breaks the pairings:
// "s" at 8 plus 17 gives "z" at 25. The count must match the array.
int InitPostPhonetize_RUR(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, 57); }

int gra_pre_rur(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }
int phn2_pre_rur(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_RUR(c, s); }
int ton_pre_rur(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_RUR(c, s); }
int ton_post_rur(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneEmph_RUR(c, s); }

int rur_says_init(NLPE_Context* c) {
  // The readers share one signature, so a swapped pair would still compile.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_rur, sayTel_rur, sayDate_rur, sayTime_rur, sayFraction_rur}));
}

int rur_init(NLPE_Context* c) {
  // Zeroed first so that stages without a Russian hook stay null.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_rur;
  hooks[LNG_SLOT_GRA_POST] = gra_post_gen;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_rur;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_rur;
  hooks[LNG_SLOT_TON_POST] = ton_post_rur;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_RUR, hooks, rur_free);
}

int rur_free(NLPE_Context* c) { return LngFree_gen(c); }

}  // namespace speech
