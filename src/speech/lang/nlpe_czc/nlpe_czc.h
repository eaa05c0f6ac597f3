#pragma once
// The Czech language module (Windows-1250 text): voicing assimilation and glottal stops at word joints,
// stress-to-tone tables with the phrase shapes a function word after a syllable selects, and readers of
// numbers, money, units, fractions, telephone numbers, times and dates whose counted nouns take the form
// of their count (1, 2 to 4, other) and whose number words take the gender of what they count.
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;
struct NLPE_WordIn;

// Indexes of the code table: voiced obstruents 0-10 and their voiceless partners 11-21, then the glottal
// stop and the vowels the fraction endings write.
inline constexpr int CZC_VOICED_FIRST = 0;
inline constexpr int CZC_VOICELESS_FIRST = 11;
inline constexpr int CZC_PAIRS = 11;
inline constexpr int CZC_b = 0, CZC_g = 1, CZC_v = 2, CZC_d = 3, CZC_z = 4, CZC_p = 11, CZC_k = 12, CZC_f = 13,
                     CZC_s = 15, CZC_x = 16;
inline constexpr int CZC_GLOTTAL = 22, CZC_a = 23, CZC_aa = 24, CZC_i = 25, CZC_ii = 26, CZC_ee = 27;
inline constexpr int CZC_CODES = 28;

int czc_says_init(NLPE_Context* context);
int czc_init(NLPE_Context* context);
int czc_free(NLPE_Context* context);
// -1 when the voice lacks one of the 28 symbols, else 0.
int InitPostPhonetize_CZC(NLPE_Context* context);

// 'm' for the masculine counters (units, large numbers, some currencies), 'f' for anything else.
char getGenderCZC(const char* text);

int gra_pre_czc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_czc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_czc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_czc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// At each word joint: liaison phonemes, the glottal stop before an initial vowel, the one-letter
// prepositions' voicing, and a voiced final cluster devoiced before a pause. 1.
int PostPhonetize_CZC(NLPE_Context* context, DLSTTS* dlstts);
int Tone_CZC(NLPE_Context* context, DLSTTS* dlstts);
// Emphasised words are slowed; before a class-46 word ending the phrase their high tones drop. 1.
int ToneEmph_CZC(NLPE_Context* context, DLSTTS* dlstts);

// ---- Readers ----
// The pieces of a token by entry (a range's second hour or minutes, a date's second day, as the entry's
// second piece):
//   number     0 integer, 1 decimals, 2 ordinal marker, 3 currency, 4 unit after the number, 5 second
//              currency word ("mil.", "mld.")
//   fraction   0 numerator, 1 denominator
//   telephone  0 leading text, 1 number, 2 trailing text, 3 extension
//   time       0 hours, 1 minutes, 2 seconds, 3-5 qualifiers (4 "am", 5 "pm")
//   date       see says_date_czc.cpp
int sayNumber_czc(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_czc(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_czc(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_czc(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_czc(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The digits in four groups, billions to units: mode 0 cardinal, 1 ordinal, 2 ordinal with its own scale
// words, 5 a denominator. c is the gender letter ('m', 'f'), the next character, or '_' at the end; a
// token of type 5 counts as masculine. The number of words said.
int sayNumtoPho_czc(NLPE_Context* context, DLSTTS* dlstts, const std::string& digits, char c, int mode,
                    int tokenType = 0);

}  // namespace speech
