/*
 * Judges whether a spelling or a phoneme sequence can be spoken as a word, and builds the stress
 * marks for a rule tree's output codes. Both checks feed natures into Runs and compare its counts
 * with four bytes of the language's lid table: the first four for phonemes, the next four for
 * letters. Without that table everything passes.
 */
#include "nlp/nlpe/Pronounce.h"

#include <algorithm>
#include <cstring>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/RuleTree.h"

namespace speech {

namespace {

constexpr std::uint8_t kVowel = 0;
constexpr std::uint8_t kConsonant = 1;

// Counts vowels and consonant runs over a sequence of natures; other natures neither count nor break.
struct Runs {
  int vowels = 0, initial = 0, inner = 0, final = 0, current = 0;
  void add(std::uint8_t nature) {
    if (nature == kVowel) {
      if (vowels == 0) {
        initial = current;
      } else {
        inner = std::max(inner, current);
      }
      ++vowels;
      current = 0;
    } else if (nature == kConsonant) {
      ++current;
    }
  }
  // thresholds: vowels to pass, then inner, initial and final runs to stay below.
  int accept(const std::uint8_t* t) {
    // Without a vowel the one consonant run counts as both initial and final. All limits are
    // strict: consonants 3, vowel, consonants 2 pass the thresholds 0, 4, 4, 3.
    if (vowels == 0) initial = current;
    final = current;
    return vowels > t[0] && inner < t[1] && initial < t[2] && final < t[3] ? 1 : 0;
  }
};

bool isVowelClass(NLPE_Context* c, std::uint16_t code) {
  std::uint8_t cls = 0, flags = 0;
  std::int16_t duration = 0;
  NLPE_phonemeDefaults(c, static_cast<std::uint8_t>(code & 0xFF), &cls, &flags, &duration);
  return cls == 1 || cls == 2;
}

}  // namespace

int RRomTreeInitPho(NLPE_Context* c, RRomTree* t) {
  if (!c || !t) return -1;
  if (t->stressSize == 0) return 0;
  auto* v = static_cast<std::uint8_t*>(X_FIFO_malloc(c->mainArena, 256));
  if (!v) return -1;
  std::memset(v, 0, 256);
  // The mark is 0 for a code that is no vowel, else a digit from the code's top four bits: 0x1041
  // gives '0' and 0x2041 gives '1'.
  auto vowelMark = [&](std::uint16_t code) -> std::uint8_t {
    std::uint8_t cls = 0, flags = 0;
    std::int16_t duration = 0;
    if (code >= 0xFF00 || !NLPE_phonemeDefaults(c, static_cast<std::uint8_t>(code & 0xFF), &cls, &flags, &duration) ||
        cls >= 5)
      return 0;
    return static_cast<std::uint8_t>('0' + (code >= 4096 ? code / 4096 - 1 : 0));
  };
  for (int r = 1; r < t->firstCode; ++r) v[r] = vowelMark(static_cast<std::uint16_t>(r)) ? '0' : 0;
  // Output codes from firstCode on stand for codeTable entries, and those past the 256 bytes of
  // the vector are dropped.
  for (int k = 0; k < t->codeCount && t->firstCode + k < 256; ++k) {
    const std::uint16_t code = t->codeTable[k];
    std::uint8_t mark = 0;
    if ((code >> 8) == 0xF8) {
      // A sequence: the highest mark of its members.
      const std::uint16_t* seq = t->sequenceTable + (code & 0xFF);
      for (std::uint16_t j = 1; j <= seq[0]; ++j) mark = std::max(mark, vowelMark(seq[j]));
    } else {
      mark = vowelMark(code);
    }
    v[t->firstCode + k] = mark;
  }
  t->stressVector = v;
  return 0;
}

// An empty text fails whenever thresholds exist, since 0 vowels cannot exceed even a threshold of
// 0.
int CheckOrthoSpelling(NLPE_Context* c, NLPE_Word* w) {
  if (!c || !w || !w->text) return 0;
  if (!c->lid) return 1;
  Runs runs;
  for (const char* p = w->text; *p; ++p)
    runs.add(static_cast<std::uint8_t>(sayNature(c, static_cast<std::uint8_t>(*p))));
  return runs.accept(c->lid + 4);
}

int CheckPhonetSpelling(NLPE_Context* c, const std::uint16_t* codes) {
  if (!c) return 0;
  if (!c->lid) return 1;
  Runs runs;
  for (std::size_t i = 0; codes && codes[i]; ++i) {
    const std::uint16_t v = codes[i];
    if (v >= 0xFF00) {
      // Tone marks and separators are no phonemes.
      if (v == 0xFFFE && codes[i + 1] && codes[i + 2]) i += 2;
      continue;
    }
    runs.add(isVowelClass(c, v) ? kVowel : kConsonant);
  }
  return runs.accept(c->lid);
}

}  // namespace speech
