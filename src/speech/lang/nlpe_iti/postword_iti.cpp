// After the words are made: a number word for one agrees with the feminine word it counts (una casa,
// una sterlina, ventunesima volta), and loses its last sound before a word that shortens it.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr std::uint8_t kKindMoney = 9;
constexpr std::uint8_t kKindTime = 3;
constexpr std::uint8_t kKindNumber = 10;
constexpr std::uint8_t kNaturePrep = 24;
constexpr std::uint8_t kNatureShortens = 49;
constexpr const char* kOne = "P#NU#CHIFF2PL#01";

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

// Two null texts don't count as the same.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool endsWith(const char* text, const char* ending) {
  const std::size_t n = std::strlen(text), k = std::strlen(ending);
  return n >= k && std::strcmp(text + n - k, ending) == 0;
}

// The last character that isn't trailing punctuation; -1 for an empty text.
int lastLetter(const char* text) {
  const int n = text ? static_cast<int>(std::strlen(text)) : 0;
  if (n == 0) return -1;
  // At most one sign is taken off, and a text of a single character keeps it: "21a," gives index
  // 2, the "a".
  if (n >= 2 && std::strchr(".?!\xA1\xBF;:,", text[n - 1])) return n - 2;
  return n - 1;
}

// An index outside the text, such as the -1 of lastLetter, reads as 0, so callers can compare
// without checking.
char charAt(const char* text, int i) { return text && i >= 0 && i < static_cast<int>(std::strlen(text)) ? text[i] : 0; }

// Points into the word's own transcription, so writing through it changes the word; null when
// there is no code to change.
std::uint16_t* lastCode(NLPE_Word* w) {
  if (!w || !w->transcription || !w->transcription[0]) return nullptr;
  std::uint16_t* p = w->transcription;
  while (p[1]) ++p;
  return p;
}

// The code of "a" over the last sound; nothing when the voice lacks "a".
void feminine(NLPE_Context* c, NLPE_Word* w) { putTransCode_gen(lastCode(w), postPhoCode_gen(c, ITI_A)); }

void shorten(NLPE_Word* w) {
  // Moves the closing zero one place forward, which cuts the last code.
  if (std::uint16_t* p = lastCode(w)) *p = 0;
}

// Ends a walk at the first word that belongs to another token.
bool wordOf(const NLPE_Word* w, const NLPE_WordIn* t) { return w && w->wordIn == t; }

// Acts only when the token's first word is the key for one and the word after it has nature 49.
void oneBeforeShortening(NLPE_WordIn* t) {
  NLPE_Word* first = t->firstWord;
  if (first && same(first->text, kOne) && first->next && natureOf(first->next) == kNatureShortens) shorten(first);
}

}  // namespace

int postword_italian(DLSTTS* s, NLPE_Context* c) {
  if (!s || !c) return 0;
  for (NLPE_WordIn* t = s->wordInHeader->next; t; t = t->next) {
    NLPE_WordIn* t2 = t->next;
    const int p = lastLetter(t->text);
    const int q = p > 0 ? p - 1 : 0;
    const int b = t2 ? lastLetter(t2->text) : -1;
    if (t->type == kKindMoney) {
      for (NLPE_Word* w = t->firstWord; wordOf(w, t) && wordOf(w->next, t); w = w->next) {
        NLPE_Word* w2 = w->next;
        if (!w->text || !w2->text || same(w->text, w2->text)) continue;
        const std::size_t n2 = std::strlen(w2->text);
        // The length test matters: strchr would also find the closing zero at position 5 of a
        // shorter key.
        if ((w2->text[0] == 'P' || charAt(w2->text, 1) == '#') && n2 > 5 && std::strchr("BHM", w2->text[5])) continue;
        // "milione" is masculine but ends in "e", so the ending test below would wrongly make its
        // number feminine.
        if (same(w2->text, "P#CU#milione") || !endsWith(w->text, "#01") || charAt(w->text, 5) == 'H') continue;
        // These keys end in a sign, a letter or "sing", so their gender can't be read from the
        // ending and they are listed.
        const bool pound = same(w2->text, "P#CU#\xA3") || same(w2->text, "P#CU#\xA3sing") ||
                           same(w2->text, "P#CU#l.") || same(w2->text, "P#CU#l.sing") || same(w2->text, "P#CU#L") ||
                           same(w2->text, "P#CU#Lsing");
        if (pound || endsWith(w2->text, "a") || endsWith(w2->text, "e")) feminine(c, w);
      }
      oneBeforeShortening(t);
      continue;
    }
    if (t->type == kKindTime) {
      for (NLPE_Word* w = t->firstWord; wordOf(w, t); w = w->next) {
        if (same(w->text, "P#HR#SECOND") && w->previous && w->previous != s->wordHeader) shorten(w->previous);
      }
      continue;
    }
    if (t->type != kKindNumber) continue;
    // With no following word to agree with, or a token of these kinds, only the shortening is left
    // to do.
    if (!t2 || !t2->firstWord || among(t2->type, {7, 10, 11, 12, 13})) {
      oneBeforeShortening(t);
      continue;
    }
    NLPE_Word* counted = t2->firstWord;
    const bool feminineNext = charAt(t2->text, b) == 'a' && natureOf(counted) != kNaturePrep;
    // The word right before the counted one is the one whose last sound agrees with it; null when
    // the counted word is first in the list.
    NLPE_Word* before = counted->previous != s->wordHeader ? counted->previous : nullptr;
    // "1" before "casa" takes this way: the next text ends in "a", so the last sound becomes "a"
    // and gives "una".
    if (same(t->text, "1") && feminineNext && t->firstWord && same(t->firstWord->text, kOne)) {
      feminine(c, before);
    } else {
      oneBeforeShortening(t);
    }
    const char ordinal = charAt(t->text, p);
    // The mark may be "o", a degree sign, "a" or the raised "a"; the zero test comes first because
    // strchr would match it.
    if (ordinal && std::strchr("o\xB0\x61\xAA", ordinal)) {
      const long value = std::strtol(t->text, nullptr, 10);
      // strtol stops at the mark, so "21a" gives 21, and q points at the "1" before the "a":
      // before "volta" it becomes feminine. 11 and 22 pass neither test.
      if ((value <= 10 || (value >= 12 && charAt(t->text, q) == '1')) && feminineNext) feminine(c, before);
    }
  }
  return 0;
}

}  // namespace speech
