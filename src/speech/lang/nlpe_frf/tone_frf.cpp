// French tones: a phrase accent on the last syllable of a phrase-ending word, a held-high accent to break
// a long run of unaccented syllables, and a schwa syllable that hands its accent to the syllable before.
#include <initializer_list>

#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

constexpr int kTonePlain = 2;
constexpr int kToneHH = 4;
constexpr int kToneP1 = 10;
constexpr int kToneP2 = 11;
constexpr int kToneRise = 14;
constexpr std::uint8_t kPhraseAccent = 1;
constexpr std::uint8_t kPhraseEnd = 3;
constexpr int kLongRun = 4;

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

// A stress outside 0 to 6 reads as 0 (7 and -1 both do), so the result can index the tone rows.
int level(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

void setTone(NLPE_Syllable* y, int tone, std::uint8_t phrase) {
  setSylTone(y, tone);
  phraseOf(y) = phrase;
}

char firstChar(const NLPE_Word* w) { return w && w->text ? w->text[0] : 0; }

// The accent shape of a phrase-ending word, by the word after it.
const std::int32_t* phraseShape(const NLPE_Word* next) {
  // With no following word n is -1, which matches none of the lists, so the HH row is returned.
  const int n = next ? next->type : -1;
  if (among(n, {28, 33, 46, 54})) return stress2tone_A_HP1;
  if (n == 29) return firstChar(next) == '?' ? stress2tone_A_HZH : stress2tone_A_L_L_;
  if (n == 44 || n == 45) {
    const char ch = firstChar(next);
    return ch == ')' || ch == ':' || ch == ';' ? stress2tone_A_L_L_ : stress2tone_A_HP1;
  }
  return stress2tone_A_HH;
}

bool hasPhoneme(const NLPE_Syllable* y, std::uint16_t code) {
  // Code 0xFFFF matches nothing, so the schwa pass in Tone_FRF then leaves every syllable as it
  // is.
  if (code == 0xFFFF) return false;
  const NLPE_Phoneme* p = y->firstPhoneme;
  // The count ends the walk, because the phoneme links may run on into the next syllable.
  for (int i = 0; p && i < y->phonemeCount; ++i, p = p->next) {
    if (p->code == code) return true;
  }
  return false;
}

}  // namespace

int Tone_FRF(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  ChinkChunk(c, s);
  int unaccented = 0;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    const int nature = w ? natureOf(w) : 0;
    const int x = level(y);
    // Tested before y->next, so a syllable with break 5 gets its closing tone even at the end of
    // the list.
    if (breakOf(y) == 5) {
      if (among(nature, {28, 33, 44, 45, 46, 54})) {
        setSylTone(y, kToneP2);
      } else if (nature == 29) {
        setSylTone(y, kToneP1);
      } else {
        setTone(y, kTonePlain, kPhraseEnd);
      }
      unaccented = 0;
      continue;
    }
    if (!y->next) continue;
    // A syllable that is not the last of its word, or has no word, takes the neutral row and
    // lengthens the unaccented run.
    if (y->next->word == w || !w) {
      setTone(y, stress2tone_table[x], kPhraseEnd);
      ++unaccented;
      continue;
    }
    NLPE_Word* next = w->next;
    if (phraseBreakOf(w) == 1) {
      setTone(y, phraseShape(next)[x], kPhraseAccent);
      unaccented = 0;
      continue;
    }
    // The run must exceed four: after five unaccented syllables, a word-final sixth can take the
    // held-high accent, provided its word has a listed nature and the next word has phrase break
    // 3.
    if (unaccented > kLongRun && next && phraseBreakOf(next) == 3 &&
        among(nature, {10, 11, 13, 14, 23, 30, 31, 32, 41})) {
      setTone(y, stress2tone_A_HH[x], kPhraseAccent);
      // Marks the word as phrase-ending, so its phrase break agrees with the accent just given.
      phraseBreakOf(w) = 1;
      unaccented = 0;
      continue;
    }
    setTone(y, stress2tone_table[x], kPhraseEnd);
    ++unaccented;
  }
  // A schwa can't carry an accent: the syllable before it in the word takes it over.
  const std::uint16_t schwa = postPhoCode_gen(c, FRF_SCHWA);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    // Tone 2 is skipped, since handing it back would flatten the tone already set on the syllable
    // before.
    if (breakOf(y) == 5 || y->tone == kTonePlain || !hasPhoneme(y, schwa)) continue;
    NLPE_Syllable* previous = y->previous;
    // The accent moves only within a word. A schwa in the word's first syllable has nowhere to
    // pass it and simply loses it.
    if (previous && previous != s->syllableHeader && previous->word == y->word) {
      setTone(previous, y->tone, phraseOf(y));
    }
    // Reset only after the copy above, which still needs this syllable's tone and phrase value.
    setTone(y, kTonePlain, kPhraseEnd);
  }
  return 1;
}

int ToneEmph_FRF(NLPE_Context*, DLSTTS* s) {
  if (!s) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1) continue;
    if (w->syllableCount > 1 && w->firstSyllable) setSylTone(w->firstSyllable, kToneHH);
    NLPE_Word* pause = w->next;
    // The rise needs the exact sequence of emphasised word, word of nature 46, then a nature 29
    // word starting with a question mark.
    if (!pause || natureOf(pause) != 46 || !pause->next) continue;
    NLPE_Word* end = pause->next;
    if (natureOf(end) != 29 || firstChar(end) != '?') continue;
    NLPE_Syllable* first = pause->firstSyllable;
    // The syllable just before the pause is the one that rises; the list header is not a real
    // syllable and is left out.
    if (first && first->previous && first->previous != s->syllableHeader) setSylTone(first->previous, kToneRise);
  }
  return 1;
}

}  // namespace speech
