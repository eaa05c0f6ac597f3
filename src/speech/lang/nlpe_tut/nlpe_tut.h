#pragma once
// The Turkish language module: voicing of a final stop before a vowel, "da"/"de" after a voiceless
// consonant, the glottal stop in vowel hiatus, the flap, the stress and vowel harmony of an ending written
// after an apostrophe, and its tones; and the readers of acronyms (with a case ending after an
// apostrophe), numbers, amounts, years, fractions, telephone numbers, times and dates.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

int tut_says_init(NLPE_Context* context);
int tut_init(NLPE_Context* context);
int tut_free(NLPE_Context* context);

// Indexes of the module's code table.
enum TutPho : int {
  TUT_P = 0,
  TUT_TS,
  TUT_T,
  TUT_B,
  TUT_DZ,
  TUT_D,
  TUT_GLOTTAL,
  TUT_FLAP,
  TUT_R,
  TUT_I,
  TUT_BACK_I,
  TUT_E,
  TUT_A,
  TUT_U,
  TUT_O,
  TUT_Y,
  TUT_OE,
  TUT_PHO_COUNT
};

// ---- Hooks and their workers ----
int InitPostPhonetize_TUT(NLPE_Context* context);
int gra_pre_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
// Always 1.
int PostPhonetize_TUT(NLPE_Context* context, DLSTTS* dlstts);
int Tone_TUT(NLPE_Context* context, DLSTTS* dlstts);

// ---- Says routines (the token at the word-in cursor) ----
// 0; -1 when the work arena has no room for the acronym's copy.
int sayAcro_tut(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayNumber_tut(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_tut(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_tut(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_tut(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_tut(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// Reading modes of the number reader.
inline constexpr int TUT_CARDINAL = 0;
inline constexpr int TUT_ORDINAL = 1;
inline constexpr int TUT_DENOMINATOR = 5;

// An acronym with a case ending after its first apostrophe: the stem's dictionary reading (or its
// spelling) and the ending by the letter-to-sound rules, as one word of the whole token text. 0 when
// the buffer holds no apostrophe; else 1, *made telling whether the word was made.
int sayAcronym_tut(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, char* buffer, const char* tokenText,
                   int* made);
// The cardinal and ordinal reader; following is the first character of the next word ("_" at the end,
// 0 when unknown). 0 when the string, context or layers are missing, else 1.
int sayNumtoPho_tut(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitString, char following,
                    int mode);
// A number with its currency, scale word and decimals (any text may be null or empty); separator is the
// decimal separator character or 0.
void sayNum_tut(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
                const char* currencyBefore, const char* ordinalSuffix, const char* scale, const char* currencyAfter,
                char separator, char following);
// A year as two pairs (a number when its thousands and hundreds are 0), then the suffix word of flags
// 0x02, 0x08 or 0x10.
int sayYear_tut(DLSTTS* dlstts, NLPE_Context* context, const char* year, int flags);
// A telephone group of 5 digits or more, digit by digit after a pause word: 1; a shorter one makes
// nothing: 0.
int sayTeleph_tut(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* group, std::int32_t length);
// A numeric date, always day, month, year; any text may be null or empty. The order is not read.
int sayDate_default_tut(DLSTTS* dlstts, NLPE_Context* context, const char* day, const char* month, const char* year,
                        int order, int yearFlags);

}  // namespace speech
