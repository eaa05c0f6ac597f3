#pragma once
// The Danish compound normaliser: a word is analysed as a compound of morphs with a small grammar over
// a chart of partial (active) and complete edges; a whole-word analysis is written back morph by morph
// with the morphs' output spellings and boundary characters, anything else comes back upper-cased.
// Works in the engine's 7-bit code ("[", "\", "]" and "{", "|", "}" are the extra Danish letters).
//
// The built-in morph lexicon, class records and grammar are empty: every word takes the failure path.
#include <cstdint>

#include "nlp/redezi/TTF.h"

namespace speech {

inline constexpr int NORM_CLASS_COUNT = 59;
inline constexpr int NORM_MAX_ACTIVE = 270;
inline constexpr int NORM_MAX_COMPLETE = 120;
inline constexpr int NORM_MAX_CHILDREN = 8;
// Codes below NORM_CLASS_BASE are grammar categories (0 is the word); from it on, morph class
// NORM_CLASS_BASE + index into the class names.
inline constexpr int NORM_CLASS_BASE = 100;
inline constexpr int NORM_NONE = -1;

// The morph class names, in class order.
extern const char* const listp[NORM_CLASS_COUNT];

struct NormMorph {
  const char* spelling;  // lower case, engine code
  const char* output;    // written in its place
  std::int16_t cls;      // NORM_CLASS_BASE + class index
  char boundary;         // written after the morph's output (0: none)
  const char* props;     // properties; "b", "e" and "s" ones restrict the morph's place
  std::uint16_t mask;    // features
};

struct NormRule {
  std::int16_t builds;
  std::int16_t first;
  std::int16_t minVowels;  // vowels the rest of the word must still hold
  std::int16_t next;       // NORM_NONE: the rule is complete after its first constituent
  std::int16_t mode;       // 2 AND, 4 OR while growing, 16 the edge's mask while growing
  std::uint16_t mask;
  std::int16_t flag;  // 1: constituents need a common feature bit
};

struct NormTables {
  const NormMorph* morphs;
  int morphCount;
  const NormRule* rules;
  int ruleCount;
};

struct NormEdge {
  std::int16_t code;
  std::uint8_t start, end;
  std::uint16_t mask;
  std::int16_t children[NORM_MAX_CHILDREN];  // complete-edge indexes, ended by -1
  std::int16_t rule;                         // active edges: the rule; complete: -1
  std::int16_t stage;                        // active edges: 0 expects the first constituent, 1 the next
  std::int16_t morph;                        // complete edges of a morph: its lexicon index, else -1
  std::uint8_t built;                        // 255: built from children
};

struct NormWorkspace {
  char word[256];
  int length;
  char out[80];
  int outPos;
  NormEdge active[NORM_MAX_ACTIVE];
  NormEdge complete[NORM_MAX_COMPLETE];
  int activeCount, completeCount;
  bool solved;
  bool overflow;
  const NormTables* tables;
  char result[256];
};

// The normalised word (points into the workspace).
const char* DanishNorm_run(NormWorkspace* ws, const NormTables* tables, const char* word);
// The engine's character-code callback: the front end's workspace with the built-in tables.
const char* norm(TTF_Engine* engine, const char* word);
const NormTables* DanishNorm_builtin();
bool checkprop(int mode, const NormMorph* morph);

}  // namespace speech
