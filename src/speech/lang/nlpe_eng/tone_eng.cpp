// The English tones: phrase tones from stress levels and the next word's class, and the accents of
// emphasised words. The US English module uses them as its own.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

// Gives each syllable a tone number in two stages that share the syllable list and the tone stored
// on each syllable. Tone_ENG first sets tones from break, stress and word class, then revisits
// each word-final syllable that has a successor, where phraseTone may change the tone.
// ToneEmph_ENG starts from the tones already there and rewrites those of emphasised words, so it
// has to run after Tone_ENG. Both return 1 whatever they find, and without a syllable list they do
// nothing.
constexpr int kTonePlain = 2;
constexpr std::uint8_t kPhraseEnd = 3;

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

bool within(int n, int low, int high) { return n >= low && n <= high; }

// Content classes that a mark (0xFF or 1) keeps from being read as function words.
bool functionWord(NLPE_Word* w) {
  if (!w) return false;
  const int n = natureOf(w);
  const bool cls =
      n == 12 || within(n, 15, 21) || within(n, 24, 26) || within(n, 34, 37) || within(n, 55, 59) || n == 61;
  return cls && emphasisOf(w) != 0xFF && emphasisOf(w) != 1;
}
bool weakPunctuation(int n) { return among(n, {28, 33, 44, 45, 46}); }
bool finalPunctuation(int n) { return n == 29 || n == 54; }
bool punctuation(int n) { return weakPunctuation(n) || finalPunctuation(n); }

// Stress outside 0 to 6 counts as level 0, so the result can index the stress-to-tone tables
// directly.
int levelOf(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

bool questionWord(const NLPE_Word* w) { return w->text && w->text[0] == '?'; }

// Pass 2: a word's last syllable takes its phrase tone from the word after it.
void phraseTone(NLPE_Syllable* y) {
  NLPE_Word* w = y->word;
  // The caller has checked that y->next exists and belongs to a different word; next is null when
  // that syllable has no word.
  NLPE_Word* next = y->next->word;
  if (!next) return;
  const bool content = w && !functionWord(w) && !punctuation(natureOf(w));
  const int n = natureOf(next);
  const int tone = y->tone;
  if (tone == kTonePlain) {
    // A function word or punctuation mark also arrives here with tone 2 but is not content, so 4
    // goes only to a content word whose stress level itself mapped to 2.
    if (functionWord(next) && content) {
      setSylTone(y, 4);
    } else if (weakPunctuation(n)) {
      setSylTone(y, 17);
    } else if (finalPunctuation(n)) {
      setSylTone(y, questionWord(next) ? 14 : 5);
    }
    return;
  }
  // Tones 10 and 11, set at a break of 5, match neither 2 nor 20 to 25, so they survive this pass.
  if (!within(tone, 20, 25) || !content) return;
  const std::int32_t* shape = nullptr;
  if (functionWord(next)) {
    shape = stress2tone_A_HH;
  } else if (weakPunctuation(n)) {
    shape = stress2tone_A_HP;
  } else if (finalPunctuation(n)) {
    shape = questionWord(next) ? stress2tone_A_HZH : stress2tone_A_L_L_;
  }
  if (shape) setSylTone(y, shape[levelOf(y)]);
}

// The tone an unemphasised neighbour falls back to after a one-syllable emphasis on punctuation.
int deaccented(int tone) {
  switch (tone) {
    case 20:
    case 21: return 2;
    case 35:
    case 44: return 4;
    case 36:
    case 45: return 5;
    case 38:
    case 47: return 17;
    case 42:
    case 51: return 14;
    default: return tone;
  }
}

std::vector<NLPE_Syllable*> syllablesOf(DLSTTS* s, NLPE_Word* w) {
  std::vector<NLPE_Syllable*> out;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    if (y->word == w) out.push_back(y);
  }
  return out;
}

}  // namespace

int Tone_ENG(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    const int nature = w ? natureOf(w) : 0;
    // Break 5 is tested first, so it wins over stress and word class, even inside a word.
    if (breakOf(y) == 5) {
      setSylTone(y, finalPunctuation(nature) ? 10 : 11);
    } else if (y->next && y->next->word == w) {
      setSylTone(y, stress2tone_table[levelOf(y)]);
    } else if (functionWord(w) || punctuation(nature)) {
      setSylTone(y, kTonePlain);
      phraseOf(y) = kPhraseEnd;
    } else {
      setSylTone(y, stress2tone_table[levelOf(y)]);
    }
  }
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    if (y->next && y->next->word != y->word) phraseTone(y);
  }
  return 1;
}

int ToneEmph_ENG(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->wordHeader || !s->syllableHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1) continue;
    const std::vector<NLPE_Syllable*> own = syllablesOf(s, w);
    if (own.size() == 1) {
      setSylTone(own[0], 38);
      setSpeedSyl(c, own[0], 80);
      if ((punctuation(natureOf(w)) || natureOf(w) == 102) && w->next) {
        const std::vector<NLPE_Syllable*> next = syllablesOf(s, w->next);
        // A following word of one syllable keeps its tone. In a longer one every syllable goes
        // through deaccented: 36 becomes 5, while a tone not listed there stays.
        if (next.size() > 1) {
          for (NLPE_Syllable* y : next) setSylTone(y, deaccented(y->tone));
        }
      }
    } else if (own.size() > 1) {
      for (std::size_t i = 0; i < own.size(); ++i) {
        // The last two syllables get 85 and earlier ones 90: four syllables get 90, 90, 85, 85,
        // and two get 85, 85.
        setSpeedSyl(c, own[i], i + 2 >= own.size() ? 85 : 90);
        const int tone = own[i]->tone;
        if (among(tone, {20, 35, 36, 42})) {
          setSylTone(own[i], 38);
        } else if (among(tone, {21, 44, 45, 51})) {
          setSylTone(own[i], 47);
        }
      }
    }
  }
  return 1;
}

int ton_pre_eng(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_ENG(c, s); }
int ton_post_eng(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneEmph_ENG(c, s); }

}  // namespace speech
