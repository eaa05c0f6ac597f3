#pragma once
// The Spanish variant module 0x3E56: the accent-based stress of the 0x3D56 variant (with "w" as a vowel
// letter), the numeral junctions of the Spanish module and two rules of its own; its readers are the
// Spanish readers.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;
struct NLPE_WordIn;

int spu_says_init(NLPE_Context* context);
// Numbers and fractions: the Spanish readers.
int sayNumber_spu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_spu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// The Spanish cardinal and ordinal reader and amount reader (arguments as sayNumtoPho_sps's and
// sayNum_sps's); the amount reader reads its integers with sayNumtoPho_spu.
int sayNumtoPho_spu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitText, char gender, int mode);
int sayNum_spu(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals,
               const char* currencyBefore, const char* suffix, const char* scale, const char* currencyAfter,
               char separator, char gender);
int spu_init(NLPE_Context* context);
int spu_free(NLPE_Context* context);
int InitPostPhonetize_SPU(NLPE_Context* context);
int gra_pre_spu(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_spu(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_spu(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int PostPhonetize_SPU(NLPE_Context* context, DLSTTS* dlstts);
int sayTel_spu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_spu(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_default_spu(DLSTTS* dlstts, NLPE_Context* context, const char* day, const char* month, const char* year,
                        int flags);

}  // namespace speech
