#pragma once
// The Norwegian language module: aspiration of voiceless plosives, the stress and tone-accent values of a
// word, reduced vowels in unstressed suffixes, destressing rules over word sequences from the voice's
// "STI" dictionary, the genitive "s'", retroflex fusion of "r" with a following dental and velar "n", the
// stress-to-tone rows, and the readers of numbers, money, fractions, times, telephone numbers, years and
// dates, built on the German readers' steps.
//
// Pieces of a token, by entry of its kind's match list (a repeated piece sits in the entry after its
// first one): numbers, fractions and telephone numbers as the German module reads them; time 0 hours,
// 1 second hours, 2 minutes, 3 second minutes, 4 seconds, 6 a leading word, 8, 10 and 12 further pieces;
// date 0 day, 1 second day, 2 weekday, 4 month number, 5 second month number, 6 month name, 18 a second
// name field, 8 (else 10) year, 12 and 14 a year range, 24 one more word.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

int non_says_init(NLPE_Context* context);
int non_init(NLPE_Context* context);
int non_free(NLPE_Context* context);
// The code table of the 23 symbols the rules name; -1 when the voice lacks one of them, else 0.
int InitPostPhonetize_NON(NLPE_Context* context);
int gra_pre_non(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_non(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_non(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_non(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// 0 without a text object or "STI" dictionary (nothing changed), else 1.
int PostPhonetize_NON(NLPE_Context* context, DLSTTS* dlstts);
int Tone_NON(NLPE_Context* context, DLSTTS* dlstts);
// 0 a content word, 1 a function word, 2 end punctuation, 3 other punctuation, 4 a pause.
int FunctionWordNON2(NLPE_Context* context, NLPE_Word* word);

// Says a digit string (mode 0 cardinal, 1 ordinal, 5 a denominator); following is the first character
// of what comes next ("_" the end, 0 none). 1, or 0 without arguments.
int sayNumtoPho_non(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitText, char following,
                    int mode);
int sayNumber_non(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_non(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_non(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_non(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_non(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayYear_non(DLSTTS* dlstts, NLPE_Context* context, const char* year, int flags);

}  // namespace speech
