#pragma once
// Routines the NLPE object calls whose own work is not written yet: spelling, the character natures, the
// pipeline driver and the language modules. Each does the least the object needs: a language module asks
// for nothing. The headers of the parts that are written come along for the object.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"
#include "nlp/nlpe/Pitch.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/Pronounce.h"
#include "nlp/nlpe/RuleTree.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct DLSTTS;

// Spelling: a spelled word gets the pause placeholder.
std::uint16_t* spellWord(X_FIFO* arena, NLPE_Context* context, NLPE_Word* word);
// The nature of a character: 3 digit, 0 vowel, 1 consonant, 2 punctuation, 10 other; for now read from
// its ASCII class, vowels being a, e, i, o, u and y.
int sayNature(NLPE_Context* context, std::uint8_t c);

// The pipeline over one chunk (Pipeline.cpp).
int mininlpEx(NLPE_Context* context, DLSTTS* dlstts, const char* text);

int allocLngSpecific(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);
int initLngSpecific(NLPE_Context* context, const BB_DbLsTag* resources);
int freeLngSpecific(NLPE_Context* context);

}  // namespace speech
