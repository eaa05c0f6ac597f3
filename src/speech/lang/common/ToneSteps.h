#pragma once
// Tone steps the modules' tone passes share: a syllable's stress level, word natures among a set, and
// the tone of a pause syllable.
#include <initializer_list>

#include "nlp/nlpe/DLSTTS.h"

namespace speech::lang {

// The syllable's stress level, 0 when it is out of the tables' range 0 to 6.
inline int stressLevel(const NLPE_Syllable* syllable) {
  return syllable->stress >= 0 && syllable->stress <= 6 ? syllable->stress : 0;
}

// Whether the nature (or any small number) is one of the values, or within low..high.
inline bool among(int n, std::initializer_list<int> values) {
  for (const int v : values) {
    if (n == v) return true;
  }
  return false;
}
inline bool within(int n, int low, int high) { return n >= low && n <= high; }

// A pause syllable (break byte 5) takes tone 10 when its word ends a sentence (nature 29 or 54), else 11.
// False, and the syllable left as it is, for any other syllable.
bool setPauseTone(NLPE_Syllable* syllable);

}  // namespace speech::lang
