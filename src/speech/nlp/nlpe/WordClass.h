#pragma once
// Word classes: the kinds of token the word stage made map to fixed classes, ordinary words take their
// nature from the application's callback or the dictionaries, and the voice's grammar trees then choose
// among a word's candidate classes by its neighbours.
#include <cstdint>

namespace speech {

struct NLPE_Context;
struct DLSTTS;

// The fixed classes and the dictionary natures; 0.
int MorphologicalAnalysis(DLSTTS* dlstts, NLPE_Context* context);
// The grammar trees over the word layer; 0 (nothing happens without both trees), -1 when memory is short.
int TreeDisambiguation(DLSTTS* dlstts, NLPE_Context* context);
// A chunk of one single-character word-in: its word becomes a letter to be named (class 53); 10 then, so
// that the grammar trees are skipped, else 0.
int DisambiguationSingleLetter(DLSTTS* dlstts, NLPE_Context* context);

}  // namespace speech
