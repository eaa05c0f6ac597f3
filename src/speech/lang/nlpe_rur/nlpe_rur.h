#pragma once
// The Russian language module (language id 0x3F56): its phoneme-code table, its stage hooks (voicing,
// devoicing and vowel reduction after the lexical transcription, stress-to-tone, emphasis), and its
// readers of numbers, money, fractions, dates, times and telephone numbers. Every string it compares or
// builds is in Windows-1251.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

int rur_says_init(NLPE_Context* context);
int rur_init(NLPE_Context* context);
int rur_free(NLPE_Context* context);
int InitPostPhonetize_RUR(NLPE_Context* context);

int gra_pre_rur(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_rur(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_rur(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_rur(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

int PostPhonetize_RUR(NLPE_Context* context, DLSTTS* dlstts);
int Tone_RUR(NLPE_Context* context, DLSTTS* dlstts);
int ToneEmph_RUR(NLPE_Context* context, DLSTTS* dlstts);

// ---- Readers ----
int sayNumber_rur(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayFraction_rur(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayTel_rur(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayDate_rur(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);
int sayTime_rur(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* token);

}  // namespace speech
