// The generic stress-to-tone assignment and the phrase-break classes of the word layer.
#include <cstdint>
#include <initializer_list>

#include "lang/common/ToneSteps.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

constexpr int kTonePlain = 2;
constexpr std::uint8_t kPhraseEnd = 3;

using lang::among;
using lang::within;

bool marked(NLPE_Word* w) { return w && (emphasisOf(w) == 0xFF || emphasisOf(w) == 1); }

bool lastOfWord(const NLPE_Syllable* y) { return !y->next || y->next->word != y->word; }

// The stress of the syllable's last stress-bearing phoneme; 0 without one or out of range.
int stressOf(NLPE_Syllable* y) {
  int stress = 0;
  NLPE_Phoneme* p = y->firstPhoneme;
  for (int i = 0; p && i < y->phonemeCount; ++i, p = p->next) {
    if (positionOf(p) == 2) stress = p->stress;
  }
  return stress >= 0 && stress <= 6 ? stress : 0;
}

void setTone(NLPE_Syllable* y, int tone) {
  setSylTone(y, tone);
  if (tone == kTonePlain) phraseOf(y) = kPhraseEnd;
}

// Natures that end a phrase at once, and those that do unless the word carries a mark.
bool phraseNature(int n) { return among(n, {28, 29, 33, 44, 45, 46}); }
bool functionNature(int n) {
  return among(n, {11, 12, 34, 35, 36, 37, 39, 42, 43}) || within(n, 15, 26) || within(n, 55, 57);
}

// Pass 2: the phrase tone of a word's last syllable from the word after it. Each row names the natures
// of the next word it serves, whether a mark on the word keeps the pass-1 tone, the accent shape of a
// stressed syllable and the code of an unstressed one (pass-1 tone 2). A falling shape before a next
// word that begins with "?" rises instead.
struct PhraseTone {
  std::initializer_list<int> next;
  bool markKeeps;
  const std::int32_t* shape;
  std::int32_t plain;
};
const PhraseTone kPhraseTones[] = {
    {{29, 54}, false, stress2tone_A_L_L_, stress2tone_A_L_L_[0]},  // end of a sentence: a fall
    {{28, 44, 45}, true, stress2tone_A_HP, stress2tone_A_HP1[0]},  // a comma or bracket: a continuation rise
    {{33, 46}, true, stress2tone_A_HH, stress2tone_A_HH[0]},       // a pause: held high
};

void phraseTone(NLPE_Syllable* y) {
  NLPE_Word* w = y->word;
  NLPE_Word* next = y->next ? y->next->word : nullptr;
  if (!w || !next || phraseNature(natureOf(w)) || natureOf(w) == 54) return;
  const int tone = y->tone;
  int stress = 0;
  if (tone != kTonePlain) {
    if (!within(tone, stress2tone_table[1], stress2tone_table[6])) return;
    stress = tone - stress2tone_table[1] + 1;
  }
  for (const PhraseTone& row : kPhraseTones) {
    if (!among(natureOf(next), row.next)) continue;
    if (row.markKeeps && marked(w)) return;
    const std::int32_t* shape = row.shape;
    if (shape == stress2tone_A_L_L_ && next->text && next->text[0] == '?') shape = stress2tone_A_HZH;
    int code = stress ? shape[stress] : row.plain;
    if (!stress && shape == stress2tone_A_HZH) code = stress2tone_A_HZH[0];
    setTone(y, code);
    return;
  }
}

}  // namespace

int ToneDefault(NLPE_Context*, DLSTTS* s) {
  if (!s || !s->syllableHeader) return 1;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    const int nature = w ? natureOf(w) : 0;
    if (lang::setPauseTone(y)) continue;
    if (lastOfWord(y) && (phraseNature(nature) || (functionNature(nature) && !marked(w)))) {
      setTone(y, kTonePlain);
      continue;
    }
    const int stress = stressOf(y);
    setTone(y, stress ? stress2tone_table[stress] : kTonePlain);
  }
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    if (y->next && y->next->word != y->word && breakOf(y) != 5) phraseTone(y);
  }
  return 1;
}

int ChinkChunk(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 0;
  phraseBreakOf(s->wordHeader) = 3;
  for (NLPE_Word* w = s->wordHeader->next; w && w->next; w = w->next) {
    const int m = natureOf(w->next);
    const int k = natureOf(w);
    std::uint8_t cls = 3;
    if (among(m, {28, 29, 44, 45, 46, 54}) || within(m, 33, 36)) {
      cls = 1;
    } else if (among(m, {13, 14, 38, 40, 41, 60}) || within(m, 30, 32) || within(m, 47, 53) || m < 11 || m > 61) {
      cls = 3;
    } else if (among(k, {0, 10, 11, 13, 14, 23, 30, 31, 32, 38, 41, 60})) {
      cls = emphasisOf(w) == 0xFF ? 3 : 1;
    }
    phraseBreakOf(w) = cls;
  }
  return 1;
}

}  // namespace speech
