#pragma once
// Routines the NLPE object calls from the pipeline driver (Pipeline.cpp) and the says library, with the
// headers of the stages that come along for the object.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"
#include "nlp/nlpe/Pitch.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/Pronounce.h"
#include "nlp/nlpe/RuleTree.h"
#include "nlp/nlpe/Says.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct DLSTTS;

// The pipeline over one chunk (Pipeline.cpp).
int mininlpEx(NLPE_Context* context, DLSTTS* dlstts, const char* text);

int allocLngSpecific(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);
int initLngSpecific(NLPE_Context* context, const BB_DbLsTag* resources);
int freeLngSpecific(NLPE_Context* context);

}  // namespace speech
