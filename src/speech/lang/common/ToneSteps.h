#pragma once
// Tone steps the modules' tone passes share.

namespace speech {

struct NLPE_Syllable;

namespace lang {

// A pause syllable (break byte 5) takes tone 10 when its word ends a sentence (nature 29 or 54), else 11.
// False, and the syllable left as it is, for any other syllable.
bool setPauseTone(NLPE_Syllable* syllable);

}  // namespace lang
}  // namespace speech
