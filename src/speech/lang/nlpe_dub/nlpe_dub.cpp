/*
 * Speaks Flemish by running the Dutch routines and replacing only what differs. dub_init fills the
 * hook table; its hooks mostly forward to their Dutch counterparts, while gra_post_dub runs its
 * own chain with a longer exclusion list for pauses. dub_says_init registers the readers, and
 * those for numbers, fractions, dates and times hand kFlemishReaders to the shared routines, which
 * call back into sayNumtoPho_dub and sayYear_dub for integers and years. Numeric dates reach
 * sayYear_dub through sayDate_default_dub instead.
 */
#include "lang/nlpe_dub/nlpe_dub.h"
#include "lang/common/ReaderSlots.h"

#include "lang/common/SayKey.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

namespace {

const DutchReaders kFlemishReaders = {sayNumtoPho_dub, sayYear_dub, true};

}  // namespace

int InitPostPhonetize_DUB(NLPE_Context* c) { return InitPostPhonetize_DUN(c); }
int PostPhonetize_DUB(NLPE_Context* c, DLSTTS* s) { return PostPhonetize_DUN(c, s); }

int gra_pre_dub(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return gra_pre_dun(c, s, extra); }
int phn2_pre_dub(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_DUB(c, s); }
int ton_pre_dub(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return ton_pre_dun(c, s, extra); }
int ton_post_dub(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return ton_post_dun(c, s, extra); }

int InsertPauseEx_Flemish(NLPE_Context* c, DLSTTS* s) {
  // The Dutch list plus 44, which is also the nature given to the pauses inserted here. With three
  // one-word number tokens in a row, the pause after the first therefore stands before the second
  // and keeps another from following it.
  static const std::uint8_t kExcluded[] = {33, 44, 45, 0};
  return InsertPauseEx_generic_dun(c, s, kExcluded);
}

int gra_post_dub(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // Unlike in gra_post_dun, a result of 0 from the first two steps does not end the chain; only
  // the pause step's result is returned.
  Disambiguate_generic_post(s, c);
  InsertEmphasisGlot_DUN(c, s);
  return InsertPauseEx_Flemish(c, s);
}

int sayNumtoPho_dub(DLSTTS* s, NLPE_Context* c, const char* digitText, char next, int mode) {
  return sayInteger_dun(s, c, digitText, next, mode, true);
}

int sayNum_dub(DLSTTS* s, NLPE_Context* c, NumberItem item) {
  item.rules.integer = sayNumtoPho_dub;
  return sayNum_dad(s, c, item);
}

int Year_dub(DLSTTS* s, NLPE_Context* c, const char* text) {
  // Flags of 0 leave the era mark to sayYear_dub, which adds it once the digits are said.
  return sayYearWith_dun(s, c, text, 0, sayNum_dub, "P#NU#CHIFF2PS#");
}

int sayYear_dub(DLSTTS* s, NLPE_Context* c, const char* text, int flags) {
  if (Year_dub(s, c, text) != 0) return 1;
  lang::sayEraMark(flags, lang::sayerOf(c, s), 41);
  return 0;
}

int sayNumber_dub(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_dun(s, c, wi, kFlemishReaders); }
int sayFraction_dub(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return sayFractionWith_dun(s, c, wi, kFlemishReaders);
}
int sayDate_default_dub(DLSTTS* s, NLPE_Context* c, const DateParts& d) {
  return sayDateDefaultWith_dun(s, c, d, sayYear_dub);
}

int sayDate_dub(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return sayDateWith_dun(s, c, wi, kFlemishReaders, sayDate_default_dub);
}
int sayTime_dub(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTimeWith_dun(s, c, wi, kFlemishReaders); }

int dub_free(NLPE_Context* c) { return LngFree_gen(c); }

int dub_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_dub, sayTel_dun, sayDate_dub, sayTime_dub, sayFraction_dub}));
}

int dub_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_dub;
  hooks[LNG_SLOT_GRA_POST] = gra_post_dub;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_dub;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_dub;
  hooks[LNG_SLOT_TON_POST] = ton_post_dub;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_DUB, hooks, dub_free);
}

}  // namespace speech
