#pragma once
// The German language module: glottal stops before word-initial vowels, one main stress per word or
// hyphenated compound, aspiration and final devoicing of plosives, pauses between spelled letters and
// between number tokens, the stress-to-tone rows, and the readers of numbers, money, fractions, times,
// telephone numbers, years and dates. The Norwegian module reads its tokens through the same steps
// (lang/common).
//
// Pieces of a token, by entry of its kind's match list (a repeated piece, such as the second day of a
// range, sits in the entry after its first one):
//   number     0 integer, 1 decimal digits, 2 currency, 3 marker after the integer, 4 magnitude, 5 unit,
//              6 further piece;
//   fraction   0 numerator, 1 denominator;
//   time       0 hours, 1 second hours, 2 minutes, 3 second minutes, 4 seconds, 6, 8 and 10 further
//              pieces, 12 "am", 14 "pm";
//   telephone  0 prefix word, 1 number, 2 suffix word, 3 extension;
//   date       0 day, 1 second day, 2 name (weekday), 16 further name, 4 month number, 5 second month
//              number, 6 and 18 month names, 8 (else 10) year, 12 and 14 a year range.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

// Set-up and free.
int ged_says_init(NLPE_Context* context);
int ged_init(NLPE_Context* context);
int ged_free(NLPE_Context* context);
// The code table: p t k, b d g, p_h t_h k_h, ?, S, s. -1 when the voice lacks one of them, else 0.
int InitPostPhonetize_GED(NLPE_Context* context);
int gra_pre_ged(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_ged(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_ged(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_ged(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// Hook workers; each returns 1.
int InsertPauseEx_German(NLPE_Context* context, DLSTTS* dlstts);
int PostPhonetize_GED(NLPE_Context* context, DLSTTS* dlstts);
int Tone_GED(NLPE_Context* context, DLSTTS* dlstts);

// ---- Readers ----
// The number mode a word asks of an ordinal after it: 4 after "ein" or a case word, 2 after an article
// or "eine", else 1.
int getOrdinalGED(NLPE_Word* word);
// Says a digit string in a mode (0 cardinal, 1 ordinal, 2 after an article, 3 before ":", 4 after "ein",
// 5 a denominator); following is what comes after the number ("_" the end). 1, or 0 without arguments.
int sayNumtoPho_ged(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitText, char following,
                    int mode);
int sayNumber_ged(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_ged(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_ged(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_ged(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_ged(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// A year (its last four digits) as two pairs when the voice has the century's key, then the date
// separator the flags ask for (0x02, 0x08, 0x10).
int sayYear_ged(DLSTTS* dlstts, NLPE_Context* context, const char* year, int flags);

}  // namespace speech
