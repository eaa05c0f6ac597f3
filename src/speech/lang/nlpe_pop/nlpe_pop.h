#pragma once
// The Polish language module (language id 0x4B56): its phoneme-code table, its stage hooks (stress and
// boundary rules after the lexical transcription, stress-to-tone), and its readers of numbers, money,
// fractions, telephone numbers, dates and times. It compares ASCII text only.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

int pop_says_init(NLPE_Context* context);
int pop_init(NLPE_Context* context);
int pop_free(NLPE_Context* context);
int InitPostPhonetize_POP(NLPE_Context* context);

int gra_pre_pop(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_pop(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_pop(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

// 1 for an unmarked function word, 2 for end punctuation, 3 for other punctuation, 4 for a pause; else 0.
int FunctionWordPOP(NLPE_Word* word);
// The natures of function words (prepositions, pronouns, conjunctions, particles), marked or not.
bool functionNature_POP(int nature);
int PostPhonetize_POP(NLPE_Context* context, DLSTTS* dlstts);
int Tone_POP(NLPE_Context* context, DLSTTS* dlstts);

// ---- Readers ----
int sayNumber_pop(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayFraction_pop(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayTel_pop(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayDate_pop(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayTime_pop(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);

}  // namespace speech
