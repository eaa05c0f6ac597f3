#pragma once
// The Greek language module (voices of language id 0x4156): a pause before an emphasised word, one stress
// for compound ordinals, consonant fusion and voicing across word boundaries, the plain and emphasis
// tones, and the readers of numbers, money, fractions, dates, times and telephone numbers, whose number
// words agree in gender with what they count. Every text it compares holds Windows-1253 bytes.
//
// No state beyond the post-phonetisation code table; a symbol the voice lacks only silences the rules
// that name it.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

inline constexpr std::int16_t kLanguageGreek = 0x4156;

// Indices of the code table.
enum GrgCode { GRG_K, GRG_S, GRG_N, GRG_B, GRG_M, GRG_Z, GRG_SH, GRG_CODES };

// ---- Set-up ----
int grg_says_init(NLPE_Context* context);
int grg_init(NLPE_Context* context);
int grg_free(NLPE_Context* context);
int InitPostPhonetize_GRG(NLPE_Context* context);

// ---- Hooks and their workers ----
int gra_pre_grg(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_grg(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_grg(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_grg(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_grg(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int InsertEmphasisGlot_GRG(NLPE_Context* context, DLSTTS* dlstts);
int PostPhonetize_GRG(NLPE_Context* context, DLSTTS* dlstts);
int Tone_GRG(NLPE_Context* context, DLSTTS* dlstts);
int ToneEmph_GRG(NLPE_Context* context, DLSTTS* dlstts);

// ---- Says routines ----
int sayNumber_grg(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_grg(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_grg(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_grg(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_grg(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// The gender a number agrees with, from the word it counts: "m", "f" or "n" (also for none).
const char* getGenderGRG(const char* name);

}  // namespace speech
