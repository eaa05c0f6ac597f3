#pragma once
// The second French variant (language id 0x4956): its own set-up, free and hook wrappers over the French
// routines, which tell the variant apart by the context's language id. It has no emphasis tone pass.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;

int frc_says_init(NLPE_Context* context);
int frc_init(NLPE_Context* context);
int frc_free(NLPE_Context* context);

int gra_pre_frc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_frc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int pau_pre_frc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_frc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_frc(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

}  // namespace speech
