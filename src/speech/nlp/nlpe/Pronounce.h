#pragma once
// Whether a word the rules read looks pronounceable, by its letters and by its phonemes: enough vowels
// and no consonant run too long at its start, inside or at its end, against the thresholds the voice's
// language identification carries. Also the stress each result of the letter-to-sound rules brings.
#include <cstdint>

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct RRomTree;

// The phonetisation tree's stress vector: for every result byte "0" plus the stress of a vowel, else 0.
// 0, or -1 when memory is short.
int RRomTreeInitPho(NLPE_Context* context, RRomTree* tree);
// 1 when pronounceable, else 0. A voice without language identification accepts every word.
int CheckOrthoSpelling(NLPE_Context* context, NLPE_Word* word);
int CheckPhonetSpelling(NLPE_Context* context, const std::uint16_t* codes);

}  // namespace speech
