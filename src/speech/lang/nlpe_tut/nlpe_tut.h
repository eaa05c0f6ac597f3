#pragma once
// The Turkish language module: voicing of a final stop before a vowel, "da"/"de" after a voiceless
// consonant, the glottal stop in vowel hiatus, the flap, the stress and vowel harmony of an ending written
// after an apostrophe, and its tones.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;

int tut_says_init(NLPE_Context* context);
int tut_init(NLPE_Context* context);
int tut_free(NLPE_Context* context);

// Indexes of the module's code table.
enum TutPho : int {
  TUT_P = 0,
  TUT_TS,
  TUT_T,
  TUT_B,
  TUT_DZ,
  TUT_D,
  TUT_GLOTTAL,
  TUT_FLAP,
  TUT_R,
  TUT_I,
  TUT_BACK_I,
  TUT_E,
  TUT_A,
  TUT_U,
  TUT_O,
  TUT_Y,
  TUT_OE,
  TUT_PHO_COUNT
};

// ---- Hooks and their workers ----
int InitPostPhonetize_TUT(NLPE_Context* context);
int gra_pre_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_tut(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
// Always 1.
int PostPhonetize_TUT(NLPE_Context* context, DLSTTS* dlstts);
int Tone_TUT(NLPE_Context* context, DLSTTS* dlstts);

}  // namespace speech
