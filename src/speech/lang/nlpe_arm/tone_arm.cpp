// Arabic tones and the accent levels and marks of syllables they follow.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "lang/common/ToneSteps.h"
#include "lang/nlpe_arm/nlpe_arm.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr std::uint8_t kTerminator = 29;

std::uint8_t& levelOf(NLPE_Syllable* y) { return y->byte1; }
std::uint8_t& markOf(NLPE_Syllable* y) { return y->byte2; }

using lang::among;

bool pauseLike(const NLPE_Word* w) { return w && among(w->type, {28, 29, 44, 45}); }

// The tone of a syllable by its accent mark, its word's class and the next syllable's word.
void markTone(NLPE_Syllable* y) {
  const NLPE_Word* own = y->word;
  const int cls = own ? own->type : 0;
  const NLPE_Syllable* next = y->next;
  const NLPE_Word* nw = next ? next->word : nullptr;
  if (!nw) {
    if (cls == kTerminator) y->tone = 10;
    return;
  }
  const char first = nw->text ? nw->text[0] : 0;
  int column = 3;
  if (nw->type == kTerminator) {
    column = first == '.' || first == '!' || first == '?' ? 0 : 1;
  } else if (among(nw->type, {28, 44, 45}) || cls == 54) {
    column = 2;
  }
  // Only the own class 54 made the third column.
  const bool ownOnly = column == 2 && !among(nw->type, {28, 44, 45});
  const int mark = markOf(y);
  const int keep = -1;
  int tone = keep;
  if (mark == 1 && cls != 39) {
    const int row[4] = {36, 39, 39, 20};
    tone = row[column];
  } else if (mark == 1) {
    const int row[4] = {5, 17, ownOnly ? keep : 17, keep};
    tone = row[column];
  } else if (mark == 2 && cls != 39) {
    const int row[4] = {45, 48, 48, 21};
    tone = row[column];
  } else if (mark == 2) {
    const int row[4] = {5, 17, ownOnly ? 21 : 17, 21};
    tone = row[column];
  } else if (mark == 3) {
    const int row[4] = {5, 17, 17, keep};
    tone = row[column];
  }
  if (tone != keep) y->tone = static_cast<std::uint8_t>(tone);
}

}  // namespace

int Tone_ARM(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 0;
  NLPE_Syllable* first = s->syllableHeader->next;
  if (!first) return 0;
  first->tone = 10;
  std::vector<NLPE_Syllable*> phrase;
  NLPE_Word* firstWord = s->wordHeader ? s->wordHeader->next : nullptr;
  for (NLPE_Syllable* y = first; y; y = y->next) {
    NLPE_Word* w = y->word;
    if (w && w->type == kTerminator) {
      y->tone = 10;
      const bool question = w->text && w->text[0] == '?';
      if (question && !phrase.empty()) {
        // The question word: the leftmost of class 20 or 62, else the word after the last pause, else the
        // unit's first word.
        NLPE_Word* asked = nullptr;
        NLPE_Word* afterPause = nullptr;
        for (NLPE_Syllable* p : phrase) {
          if (p->word && among(p->word->type, {20, 62}) && !asked) asked = p->word;
          if (p->word && pauseLike(p->word) && p->word->next) afterPause = p->word->next;
        }
        if (!asked) asked = afterPause ? afterPause : firstWord;
        if (asked && asked->type != 62 && asked->firstSyllable && levelOf(asked->firstSyllable) != 5)
          asked->firstSyllable->tone = 24;
        NLPE_Syllable* last = phrase.back();
        if (levelOf(last) != 5) last->tone = 14;
      }
      phrase.clear();
      continue;
    }
    phrase.push_back(y);
    const int cls = w ? w->type : 0;
    if (levelOf(y) == 5) {
      y->tone = among(cls, {28, 33, 44, 45, 46}) ? 11 : 10;
      continue;
    }
    y->tone = 2;
    markTone(y);
  }
  return 0;
}

int PostSyllaber_ARM(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader || !s->phonemeHeader) return 0;
  // 1. Syllables with a long vowel (phoneme class 2) take the long accent levels.
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) {
    if (p->cls != 2 || !p->syllable) continue;
    if (levelOf(p->syllable) == 1) {
      levelOf(p->syllable) = 7;
    } else if (levelOf(p->syllable) == 2) {
      levelOf(p->syllable) = 6;
    }
  }
  // 2. A syllable that starts with a consonant cluster or a plain consonant lowers the one before; a
  // word-initial cluster gives its first consonant to the syllable before.
  const auto remap = [](NLPE_Syllable* y) {
    switch (levelOf(y)) {
      case 1: levelOf(y) = 2; break;
      case 2: levelOf(y) = 0; break;
      case 4: levelOf(y) = 3; break;
      case 7: levelOf(y) = 6; break;
      default: break;
    }
  };
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Syllable* p = y->previous;
    NLPE_Phoneme* f = y->firstPhoneme;
    if (!p || p == s->syllableHeader || !f) continue;
    const bool wordStart = !p->word || p->word != y->word;
    NLPE_Phoneme* second = f->next && f->next->syllable == y ? f->next : nullptr;
    if (f->cls == 6 || f->cls == 8) {
      remap(p);
    } else if (wordStart && y->phonemeCount > 1 && second && f->cls > 5 && second->cls > 5) {
      remap(p);
      // The phoneme joins the syllable before: its text gets a blank and the symbol.
      if (c->phonemes && c->phonemes->names) {
        const int index = f->code & 0xFF;
        const char* name = index < c->phonemes->count ? c->phonemes->names[index] : nullptr;
        std::string text = p->string ? p->string : "";
        text += " ";
        text += name ? name : "";
        auto* copy = static_cast<char*>(X_FIFO_malloc(c->layerArena, static_cast<std::uint32_t>(text.size() + 1)));
        if (copy) {
          std::memcpy(copy, text.c_str(), text.size() + 1);
          p->string = copy;
        }
      }
      f->syllable = p;
      if (!p->firstPhoneme) p->firstPhoneme = f;
      y->firstPhoneme = second;
      --y->phonemeCount;
      ++p->phonemeCount;
    }
  }
  // 3. Accent marks: 3 everywhere, then by word from the second on, on the last word's syllables.
  std::vector<std::vector<NLPE_Syllable*>> words;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    if (words.empty() || words.back().front()->word != y->word) words.push_back({});
    words.back().push_back(y);
    markOf(y) = 3;
  }
  for (std::size_t k = 1; k < words.size(); ++k) {
    std::vector<NLPE_Syllable*>& prev = words[k - 1];
    NLPE_Syllable* last = prev.back();
    NLPE_Phoneme* f = words[k].front()->firstPhoneme;
    NLPE_Phoneme* g = f && f->next && f->next->syllable == f->syllable ? f->next : nullptr;
    if (levelOf(last) == 6) {
      markOf(last) = 1;
    } else if (f && (f->cls == 6 || f->cls == 8 || (g && f->cls > 5 && g->cls > 5))) {
      markOf(last) = 2;
    }
    if (markOf(last) != 1 && prev.size() >= 2) {
      bool placed = false;
      for (std::size_t i = prev.size() - 1; i-- > 0;) {
        if (levelOf(prev[i]) != 1) {
          markOf(prev[i]) = 1;
          placed = true;
          break;
        }
      }
      if (!placed) markOf(prev.front()) = 1;
    }
    // A second syllable of level 1 stays unmarked as the rule says; it is not given mark 2 either.
    if (prev.size() >= 3 && markOf(prev[prev.size() - 2]) == 1 && markOf(prev[1]) != 1 && levelOf(prev[1]) != 1)
      markOf(prev[1]) = 2;
  }
  return 0;
}

}  // namespace speech
