// Russian tones: stress levels to tones, the phrase tone of a syllable from the word after it, and the
// emphasis contour after the lexical tones.
#include <cstdint>

#include "lang/common/ToneSteps.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

// Tone_RUR walks the syllable list twice: the first pass gives each syllable a tone from its
// stress level or word class, and the second adjusts those tones by looking at the next syllable's
// word. ToneEmph_RUR then walks the word list and rewrites tones already stored on the syllables,
// so it has to run last. Both return 1, even when the list they need is absent.
enum ToneClass { kContent = 0, kFunction = 1, kSentenceEnd = 2, kBreak = 3 };

ToneClass toneClass(NLPE_Word* w) {
  switch (natureOf(w)) {
    case 24:
    case 39:
    case 40:
    case 42:
    case 43:
    case 88:
    // Emphasis lifts these words to content, so they get stress-based tones like any other content
    // word.
    case 91: return emphasisOf(w) == 1 ? kContent : kFunction;
    case 29:
    case 54: return kSentenceEnd;
    case 28:
    case 33:
    case 44:
    case 45:
    case 46: return kBreak;
    default: return kContent;
  }
}

using lang::stressLevel;
bool question(const NLPE_Word* w) { return w->text && w->text[0] == '?'; }

// The tone a syllable ending with tone 2 or 20 takes before the next word; -1 keeps its tone.
int phraseTone(int tone, ToneClass own, NLPE_Word* next) {
  const ToneClass nc = toneClass(next);
  if (tone == 2 && (own == kContent || own == kFunction)) {
    // An inner syllable's next word is its own word, and same-class pairs yield -1, so the caller
    // needs no word-boundary test.
    if (nc == kFunction) return own == kContent ? stress2tone_A_HH[0] : -1;
    if (nc == kSentenceEnd) return question(next) ? stress2tone_A_HZH[0] : stress2tone_A_L_L_[0];
    if (nc == kBreak) return stress2tone_A_HP1[0];
    return -1;
  }
  // Tone 20 reads entry 1 of the contour tables, tone 2 entry 0: before a '?' they become
  // stress2tone_A_HZH[1] and [0].
  if (tone == 20 && own == kContent) {
    if (nc == kFunction) return stress2tone_A_HH[1];
    if (nc == kSentenceEnd) return question(next) ? stress2tone_A_HZH[1] : stress2tone_A_L_L_[1];
    if (nc == kBreak) return stress2tone_A_HP[1];
  }
  return -1;
}

}  // namespace

int Tone_RUR(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    if (lang::setPauseTone(y)) continue;
    // Another syllable of the same word follows, so this one is not final and word class is
    // ignored.
    if (y->next && y->next->word == w) {
      setSylTone(y, stress2tone_table[stressLevel(y)]);
    } else {
      setSylTone(y, w && toneClass(w) != kContent ? 2 : stress2tone_table[stressLevel(y)]);
    }
  }
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next && y->next->word; y = y->next) {
    // toneClass needs a word, so syllables without one keep their tone.
    if (!y->word) continue;
    const int tone = phraseTone(y->tone, toneClass(y->word), y->next->word);
    if (tone >= 0) setSylTone(y, tone);
  }
  return 1;
}

int ToneEmph_RUR(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->wordHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1 || w->syllableCount == 0) continue;
    NLPE_Syllable* y = w->firstSyllable;
    if (w->syllableCount == 1) {
      // A lone syllable already at 36 or 45 keeps its speed as well as its tone.
      if (y && y->tone != 36 && y->tone != 45) {
        setSylTone(y, 36);
        setSpeedSyl(c, y, 75);
      }
      continue;
    }
    // The count bounds the walk, since y->next runs on into the following word.
    for (int i = 0; y && i < w->syllableCount; ++i, y = y->next) {
      if (y->tone == 17) {
        setSylTone(y, 5);
      } else if (y->tone == 38) {
        setSylTone(y, 36);
      }
      // Speed changes on every syllable here, even where the tone was neither 17 nor 38.
      setSpeedSyl(c, y, 75);
    }
  }
  return 1;
}

}  // namespace speech
