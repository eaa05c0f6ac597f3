#pragma once
// The sixteen stages that turn one chunk of text into the layers of a DLSTTS, the chunk cutter of the
// first, and the language registry whose modules fill the hook and says tables the stages call.
#include <cstdint>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;

// Hook slots: the pre hook of stage k (1..16) is 2k-2, its post hook 2k-1.
inline constexpr int LNG_HOOK_SLOTS = 32;
inline constexpr int LNG_HOOK_SKIP = 10;  // a pre hook's answer that skips the stage's core step
inline constexpr int PIPELINE_NO_MEMORY = -20;

using LngAlloc = int (*)(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);
using LngSaysInit = int (*)(NLPE_Context* context);
using LngInit = int (*)(NLPE_Context* context, const BB_DbLsTag* resources);

struct LngModule {
  std::uint16_t id;
  const char* code;
  LngSaysInit saysInit;
  LngInit init;
};

// The registry entry of a language id; null when the id is unlisted.
const LngModule* findLngModule(std::uint16_t languageId);
// The whole registry, in id order; count out.
const LngModule* lngModules(int* count);

// The element-wise maximum of what the alloc functions ask for, asked in the given order; the first
// negative answer stops the walk and is returned.
int allocLngFrom(const LngAlloc* allocs, int count, const BB_DbLsTag* resources, std::uint32_t sizeHint,
                 std::uint32_t requirement[5]);

// The length of the next chunk: at most limit - 2 characters, never cut inside a backslash tag. A tag
// that opens the text and does not fit gives minus the characters to skip (through its closing
// backslash, or the whole text when it is never closed).
std::int32_t getValidLenExceptTags(const char* text, std::int32_t limit);
// Copies the chunk into the context's work arena (the current chunk): 0, 1 when a tag was skipped, -1
// when the arena is exhausted.
int txt_gen(NLPE_Context* context, DLSTTS* dlstts, const char* text);

}  // namespace speech
