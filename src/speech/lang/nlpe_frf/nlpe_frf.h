#pragma once
// The French language module (voices of language id 0x3956, and through thin wrappers the second French
// variant 0x4956, whose differences the shared routines decide by the context's language id): accents of
// words the lexicon doesn't know, the French grammatical fixes, pauses between number tokens, liaison and
// the other post-lexical phoneme rules, tones, and the readers of numbers, money, fractions, years,
// dates, times and telephone numbers.
//
// No state beyond the post-phonetisation code table; every routine runs on the synthesis thread, one
// chunk at a time, and a key or symbol the voice lacks only silences the rule or word that needs it.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

inline constexpr std::int16_t kLanguageFrench = 0x3956;
inline constexpr std::int16_t kLanguageFrenchSecond = 0x4956;

// The natures of the lexicon's entries the French rules test, and the number token's kind.
namespace frf {
inline constexpr std::uint8_t kNatureVerb = 11, kNatureNoun = 13, kNatureDet = 15, kNaturePronInd = 16,
                              kNaturePronPer = 17, kNaturePronDem = 18, kNaturePrep = 24, kNatureNClit = 40,
                              kNatureNum = 41, kNaturePunctuation1 = 44, kNatureLetter = 53, kNatureMerge = 58,
                              kNatureEmphasis = 102, kKindNumber = 10;
}  // namespace frf

// Indices of the code table.
enum FrfCode {
  FRF_SCHWA,
  FRF_T,
  FRF_Z,
  FRF_N,
  FRF_Y,
  FRF_NASAL_UN,
  FRF_F,
  FRF_V,
  FRF_H,
  FRF_O,
  FRF_E,
  FRF_I,
  FRF_NASAL_O,
  FRF_NASAL_E,
  FRF_NASAL_E2,
  FRF_S,
  FRF_CODES
};

// ---- Set-up ----
int frf_says_init(NLPE_Context* context);
int frf_init(NLPE_Context* context);
int frf_free(NLPE_Context* context);
int frf_alloc(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);
int InitPostPhonetize_FRF(NLPE_Context* context);

// ---- Hooks ----
int morph_post_frf(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_pre_frf(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_frf(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int pau_pre_frf(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_frf(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_frf(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_frf(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// ---- Workers ----
// The accented form of a word without a nature, from the "SDI" dictionaries: 1 when taken, else 0.
int MorphologicalAnalysis_AccentFRF(NLPE_Context* context, NLPE_Word* word);
int Disambiguate_FRF_pre(DLSTTS* dlstts, NLPE_Context* context);
int Disambiguate_FRF_post(DLSTTS* dlstts, NLPE_Context* context);
int InsertPauseEx_French(NLPE_Context* context, DLSTTS* dlstts);
int PostPhonetize_FRF(NLPE_Context* context, DLSTTS* dlstts);
int Tone_FRF(NLPE_Context* context, DLSTTS* dlstts);
int ToneEmph_FRF(NLPE_Context* context, DLSTTS* dlstts);

// ---- Says routines ----
int sayNumber_frf(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_frf(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_frf(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_frf(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_frf(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

}  // namespace speech
