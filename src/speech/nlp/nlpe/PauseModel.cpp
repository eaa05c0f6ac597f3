/*
 * Judges the words' breaks from strongest to weakest, the earlier word first among equals, and
 * puts a pause ahead of a word where enough vowels lie on both sides. Pauses already in place end
 * the count, so the order of judging shapes the result. Strengths are used up: none is left on
 * return.
 */
#include "nlp/nlpe/PauseModel.h"

#include <cstring>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

constexpr int kVowels = 6;
constexpr std::uint8_t kPauseWordType = 45;

bool isPause(const NLPE_Phoneme* p) { return p->cls == 5; }

}  // namespace

int PauseModel(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 0;
  NLPE_WordIn* firstIn = s->wordInHeader->next;
  if (firstIn && firstIn->firstWord) firstIn->firstWord->breakStrength = 0;
  char pauseName[] = "_";
  const std::uint16_t pauseCode = c->phonemes ? getTransCode(pauseName, c->phonemes->names) : 0;
  for (;;) {
    NLPE_Word* strongest = nullptr;
    for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
      if (w->breakStrength && (!strongest || w->breakStrength > strongest->breakStrength)) strongest = w;
    }
    if (!strongest) break;
    if (strongest->breakStrength >= 2 && strongest->firstPhoneme) {
      int before = 0, after = 0;
      for (const NLPE_Phoneme* p = strongest->firstPhoneme->previous; p && p != s->phonemeHeader && !isPause(p);
           p = p->previous)
        before += p->cls < 5;
      for (const NLPE_Phoneme* p = strongest->firstPhoneme; p && !isPause(p); p = p->next) after += p->cls < 5;
      // With strength 3 after the 8th of 14 vowels and 2 after the 6th, the first gets a pause (8
      // and 6); the second then counts 6 and 2 and gets none.
      if (before >= kVowels && after >= kVowels && pauseCode != 0xFFFF) {
        NLPE_Word* pause = Insert_NewWordEx(c, c->layerArena, strongest->previous, nullptr, nullptr, strongest->wordIn,
                                            0, 0, kPauseWordType, 0, nullptr, "~");
        // The pause now precedes the word-in's first word, so it must become the first.
        if (pause && strongest->wordIn && strongest->wordIn->firstWord == strongest)
          strongest->wordIn->firstWord = pause;
        // The pause phoneme goes in with its word, so a later break counts vowels up to it.
        if (pause) Insert_NewPhoDefault(c, c->layerArena, s, strongest->firstPhoneme->previous, pause, pauseCode);
      }
    }
    // Cleared even without a pause, or the loop would pick this word forever.
    strongest->breakStrength = 0;
  }
  return 0;
}

}  // namespace speech
