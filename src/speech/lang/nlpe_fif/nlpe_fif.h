#pragma once
// The Finnish language module: first-syllable stress, a glottal stop before a vowel-initial word,
// gemination of a word's first consonant after certain endings, phrase tones; and the readers of
// numbers in any grammatical case (the ending after the digits chooses it), amounts, fractions,
// telephone numbers, years, dates and times.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

int fif_says_init(NLPE_Context* context);
int fif_init(NLPE_Context* context);
int fif_free(NLPE_Context* context);

// ---- Hooks and their workers ----
int InitPostPhonetize_FIF(NLPE_Context* context);
int gra_pre_fif(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_fif(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_fif(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int PostPhonetize_FIF(NLPE_Context* context, DLSTTS* dlstts);
// The tones with the chunk's sentence type (3: a question that rises at its end). Nothing in the engine
// sets a sentence type yet: Tone_FIF passes 0.
int ToneSentence_FIF(NLPE_Context* context, DLSTTS* dlstts, int sentenceType);
int Tone_FIF(NLPE_Context* context, DLSTTS* dlstts);

// ---- Says routines (the token at the word-in cursor) ----
int sayNumber_fif(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_fif(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_fif(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_fif(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_fif(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// The integer reader: type 0 the nominative cardinal, 1 the ordinal, 2 the ordinal large-unit form,
// any other value a case code. following is the first character of the next word ('_' at the end).
int sayNumtoPho_fif(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* digitString, char following,
                    int type);
// The number type of a case ending: the case code of its "P#NU#DECL#" entry mapped for the reader
// ('0' the nominative, 'N' 'q', 'O' 'p', 'R' 'b', any other code itself); fallback without an entry.
int caseType_fif(NLPE_Context* context, const char* ending, int fallback);

}  // namespace speech
