#pragma once
// The English, non-US variant language module. Not written yet beyond its tones: it fills no table slot
// and asks for nothing. The US English module puts its tone hooks into its own table.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;

int eng_says_init(NLPE_Context* context);
int eng_init(NLPE_Context* context);

// Stress-to-tone assignment (after the stress levels are read from the phonemes) and the accents of
// emphasised words; both 1.
int Tone_ENG(NLPE_Context* context, DLSTTS* dlstts);
int ToneEmph_ENG(NLPE_Context* context, DLSTTS* dlstts);
// The tone hooks of stage 12 (slots 22 and 23).
int ton_pre_eng(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_post_eng(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);

}  // namespace speech
