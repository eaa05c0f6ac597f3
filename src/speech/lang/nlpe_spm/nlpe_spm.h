#pragma once
// The Spanish variant module 0x3D56: stress placed from the written accents, a final "n" that turns to
// "m" before a labial, and its own time and telephone readers; everything else is the Spanish module's.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;
struct SpsTime;

int spm_says_init(NLPE_Context* context);
int spm_init(NLPE_Context* context);
int spm_free(NLPE_Context* context);
int InitPostPhonetize_SPM(NLPE_Context* context);
int gra_pre_spm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_spm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_spm(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int PostPhonetize_SPM(NLPE_Context* context, DLSTTS* dlstts);

int sayNumber_spm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_spm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_spm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_spm(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int SayTimeMin_spm(NLPE_Context* context, DLSTTS* dlstts, const SpsTime& t);
int SayTimeSec_spm(NLPE_Context* context, DLSTTS* dlstts, const SpsTime& t);
// A digit group read in pairs (4, 7, 8 digits) or digit by digit; 0 for three digits or fewer.
int sayTeleph_spm(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitText, int count);

// The stress steps both variants share: a word with several stresses keeps the one its written accent
// names (vowel letters counted from the end), a word without any gets the default one. jj, n and s are
// the voice's codes of those symbols.
void spmStressWord(NLPE_Context* context, NLPE_Word* word, const char* vowelLetters, std::uint16_t jj, std::uint16_t n,
                   std::uint16_t s);

}  // namespace speech
