#pragma once
// The second Portuguese module (0x4456): its own small set of junction rules and the generic tones;
// the numeral agreement is the Portuguese module's.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;
struct NLPE_WordIn;

int pob_says_init(NLPE_Context* context);
// Times as the Portuguese module reads them, the end hour of a range through SayTimeHour2_poe.
int sayTime_pob(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// Numbers and fractions: the Portuguese readers, which read this module's id themselves.
int sayNumber_pob(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_pob(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// An amount as the Portuguese module reads it (its arguments as sayNum_poe's).
int sayNum_pob(NLPE_Context* context, DLSTTS* dlstts, const char* integer, const char* decimals, const char* suffix,
               const char* currency, const char* unit, const char* multiplier, char separator);
int sayTel_pob(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int pob_init(NLPE_Context* context);
int pob_free(NLPE_Context* context);
int InitPostPhonetize_POB(NLPE_Context* context);
int gra_pre_pob(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_pob(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_pob(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int PostPhonetize_POB(NLPE_Context* context, DLSTTS* dlstts);

}  // namespace speech
