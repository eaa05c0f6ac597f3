#pragma once
// The two tables a language module fills: hooks around every stage of the pipeline and the says
// functions that turn word-ins of a given type into words. A null slot is skipped.
#include <cstdint>

namespace speech {

struct NLPE_Context;
struct DLSTTS;
struct NLPE_WordIn;

using LngHook = int (*)(NLPE_Context*, DLSTTS*, std::intptr_t extra);
using LngFree = int (*)(NLPE_Context*);
using LngSay = int (*)(DLSTTS*, NLPE_Context*, NLPE_WordIn*);

struct LngHookTable {
  LngHook hooks[32];
  LngFree free;
  std::uint32_t flags;
};

// Slots by the word-in type that selects them.
enum LngSaysSlot {
  SAYS_NUMBER,
  SAYS_NUMBER2,
  SAYS_MATH,
  SAYS_TAG,
  SAYS_ACRONYM,
  SAYS_MAIL,
  SAYS_TELEPHONE,
  SAYS_DATE,
  SAYS_TIME,
  SAYS_LETTERS,
  SAYS_FRACTION,
  SAYS_PUNCTUATION,
  SAYS_SYMBOL_LINE,
  SAYS_SLOTS
};

struct LngSaysTable {
  LngSay slots[SAYS_SLOTS];
};

}  // namespace speech
