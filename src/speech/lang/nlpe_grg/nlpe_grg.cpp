/*
 * Wires the Greek rules into the generic engine: a table of phoneme symbols, a table of readers
 * and a table of hooks, each handed to a generic set-up routine. The hooks are thin adapters that
 * drop the extra argument and pass on to a worker. The one worker defined here puts pauses before
 * emphasised words.
 */
#include "lang/nlpe_grg/nlpe_grg.h"

#include "lang/common/ReaderSlots.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

int InitPostPhonetize_GRG(NLPE_Context* c) {
  // The order must follow GrgCode, since the post-lexical rules look codes up by index: GRG_S is 1
  // for "s", GRG_SH is 6 for "S".
  static const char* const kSymbols[GRG_CODES] = {"k", "s", "n", "b", "m", "z", "S"};
  return InitPostPhonetize_gen(c, kSymbols, GRG_CODES);
}

int grg_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_grg, sayTel_grg, sayDate_grg, sayTime_grg, sayFraction_grg}));
}

int grg_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_grg;
  hooks[LNG_SLOT_GRA_POST] = gra_post_grg;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_grg;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_grg;
  hooks[LNG_SLOT_TON_POST] = ton_post_grg;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_GRG, hooks, grg_free);
}

int grg_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_grg(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_grg(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // A result of 0 ends the hook early, so no pauses are inserted.
  if (Disambiguate_generic_post(s, c) == 0) return 0;
  return InsertEmphasisGlot_GRG(c, s) != 0 ? 1 : 0;
}

int phn2_pre_grg(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_GRG(c, s); }

int ton_pre_grg(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_GRG(c, s); }

int ton_post_grg(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneEmph_GRG(c, s); }

int InsertEmphasisGlot_GRG(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Word* previous = w->previous != s->wordHeader ? w->previous : nullptr;
    const int nature = natureOf(w);
    // The first word, and one right after a word of nature 29, get no pause.
    if (emphasisOf(w) == 0 || !previous || natureOf(previous) == 29) continue;
    if (nature != 12 && nature != 80 && nature != 97) continue;
    AddTag(c->layerArena, w->wordIn, "PAU=60", 0);
    std::uint16_t pause[2];
    pauseTranscription_gen(c, pause);
    // The pause goes in behind the loop's position, between previous and w, so the walk does not
    // meet it.
    Insert_NewWordEx(c, c->layerArena, previous, nullptr, nullptr, w->wordIn, 0, 0, 46, 0, pause, ",");
  }
  return 1;
}

}  // namespace speech
