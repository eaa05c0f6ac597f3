/*
 * Installs the Portuguese module's hooks in the shared engine and holds two passes of its own, one
 * over words and one over syllables. poe_init fills a slot table and hands it to LngSetUp_gen with
 * the code-table setup and the release function. The word pass, run from gra_post_poe, edits the
 * transcriptions of numbers in place to agree with the word or phrase end after them. The tone
 * pass gives syllables a tone from stress and breaks, then retunes those before function words.
 * Both passes start after the list's header node.
 */
#include "lang/nlpe_poe/nlpe_poe.h"

#include <cstring>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// Indexed by PoeCode, so both lists must change together: position 21 is "@" here and POE_schwa
// there. A list shorter than POE_CODES would end in null pointers.
const char* const kSymbols[POE_CODES] = {"S", "6",  "u~", "oj", "z", "Z",  "f",  "v", "d", "D", "b",
                                         "B", "g",  "G",  "s",  "r", "R",  "l",  "w", "W", "j", "@",
                                         "a", "6~", "a~", "u",  "i", "i~", "iw", "E", "O"};

bool among(int v, std::initializer_list<int> values) {
  for (int x : values) {
    if (v == x) return true;
  }
  return false;
}

}  // namespace

int InitPostPhonetize_POE(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, POE_CODES); }

int poe_init(NLPE_Context* c) {
  // Slots not assigned below stay null.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_poe;
  hooks[LNG_SLOT_GRA_POST] = gra_post_poe;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_poe;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_poe;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_POE, hooks, poe_free);
}

int poe_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_poe(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  DisambiguationSingleLetter(s, c);
  return 0;
}

// The numeral pass runs first, so the glottal step sees the agreed transcriptions; its result is
// what the hook returns.
int gra_post_poe(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 0;
  postword_portuguese(c, s);
  return InsertEmphasisGlot(c->layerArena, c, s);
}

int phn2_pre_poe(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_POE(c, s); }

int ton_pre_poe(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_POE(c, s); }

// ---- Numeral agreement ----

namespace {

std::size_t length(const char* t) { return t ? std::strlen(t) : 0; }
char lastOf(const char* t) {
  const std::size_t n = length(t);
  return n ? t[n - 1] : 0;
}
bool equals(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }
bool oneOf(const char* t, std::initializer_list<const char*> values) {
  for (const char* v : values) {
    if (equals(t, v)) return true;
  }
  return false;
}
bool key(const char* t) { return t && t[0] == 'P' && t[1] == '#'; }
// The sixth character, just after a prefix such as "P#NU#": 'T' for "P#NU#THOUSANDS1". Zero when
// the text is shorter.
char classLetter(const char* t) { return length(t) >= 6 ? t[5] : 0; }
bool keyNotOf(const char* t, const char* letters) {
  // Zero must be tested apart, because strchr finds the terminator when asked for it and would
  // count a short key as listed.
  return key(t) && (!classLetter(t) || !std::strchr(letters, classLetter(t)));
}
// Ends in the digit, alone or after another character than the digit ("1" and "21", not "11").
bool finalDigit(const char* t, char digit) {
  const std::size_t n = length(t);
  return n && t[n - 1] == digit && (n == 1 || t[n - 2] != digit);
}
bool endsWith(const char* t, const char* tail) {
  const std::size_t n = length(t), k = std::strlen(tail);
  return n >= k && std::strcmp(t + n - k, tail) == 0;
}
// fromEnd 0 looks at the last character and 1 at the one before it, which catches plurals such as
// "gramas". The byte 0xE3 is a with tilde in Latin-1.
bool aBefore(const char* t, std::size_t fromEnd) {
  const std::size_t n = length(t);
  return n > fromEnd && (t[n - 1 - fromEnd] == 'a' || t[n - 1 - fromEnd] == '\xE3');
}

constexpr auto codeCount = spsCodeCount;
constexpr auto drop = spsDropLastCode;

// Writes a stressed nasal u over the code at n - 3 and ends the transcription at n - 2; with n =
// 6, index 3 is rewritten and index 4 becomes zero. The cut depends on the write succeeding, so a
// voice without the phoneme keeps the word as it was.
void masculineOne(NLPE_Context* c, NLPE_Word* w) {
  const std::size_t n = codeCount(w->transcription);
  if (n <= 2) return;
  if (putTransCode_gen(&w->transcription[n - 3], postPhoCode_gen(c, POE_u_), 0x2000)) w->transcription[n - 2] = 0;
}

// Both codes are looked up before anything is written, so the ending is replaced whole or not at
// all. With n = 5, indexes 2 and 3 are rewritten and index 4 becomes zero.
void masculineTwo(NLPE_Context* c, NLPE_Word* w) {
  const std::size_t n = codeCount(w->transcription);
  const std::uint16_t oj = postPhoCode_gen(c, POE_oj), sh = postPhoCode_gen(c, POE_S);
  if (n <= 3 || oj == 0xFFFF || sh == 0xFFFF) return;
  putTransCode_gen(&w->transcription[n - 3], oj, 0x2000);
  putTransCode_gen(&w->transcription[n - 2], sh);
  w->transcription[n - 1] = 0;
}

bool feminineForOne(const char* m) {
  if (oneOf(m, {"P#CU#\xA3", "P#CU#\xA3sing", "mulher", "mulheres", "colher", "colheres", "pole", "poles"}))
    return true;
  // "grama" ends in a but is not taken as feminine, so the numeral before it goes masculine; the
  // plural is exempted below in the same way.
  if (length(m) > 1 && aBefore(m, 0) && !equals(m, "grama")) return true;
  if (length(m) > 4 && endsWith(m, "triz")) return true;
  return length(m) > 2 && lastOf(m) == 's' && aBefore(m, 1) && !equals(m, "gramas");
}

bool feminineForTwo(const char* m) {
  if (oneOf(m, {"P#CU#\xA3", "mulher", "mulheres", "colher", "colheres", "pole", "poles"})) return true;
  // "da" is a function word whose final a says nothing about the noun, so it is not taken as
  // feminine.
  if (length(m) > 1 && aBefore(m, 0) && !equals(m, "da")) return true;
  if (length(m) > 4 && endsWith(m, "triz")) return true;
  return length(m) > 2 && lastOf(m) == 's' && aBefore(m, 1);
}

// The header node is the list's start, not a word, and must be ruled out before its token is
// compared.
bool sameTokenBefore(NLPE_Word* w, DLSTTS* s) {
  NLPE_Word* p = w->previous;
  return p && p != s->wordHeader && p->wordIn == w->wordIn;
}

// Ordinals are tried first, judged by the ending of the source text, and one that is not kept
// returns before the cardinal rules. The caller guarantees the token, its text and the
// transcription.
void beforeAWord(NLPE_Context* c, DLSTTS* s, NLPE_Word* w, NLPE_Word* n) {
  const char* k = w->text;
  const char* src = w->wordIn->text;
  const char* m = n->text ? n->text : "";
  const int kind = w->wordIn->type;
  const char end = lastOf(src);
  const bool ordinal = ((end == 'o' || end == 'a' || end == '\xBA' || end == '\xAA') && keyNotOf(k, "THBM")) ||
                       ((endsWith(src, "os") || endsWith(src, "as")) && keyNotOf(k, "BM"));
  if (ordinal) {
    // classLetter is tested again after strchr because a zero letter would match the terminator.
    const bool keep = oneOf(m, {"P#CU#libras", "P#CU#libra"}) ||
                      (key(m) && std::strchr("BM", classLetter(m)) && classLetter(m)) || kind == 4 || kind == 9;
    if (!keep) {
      if (lastOf(m) != 's') drop(w);
      return;
    }
  }
  if (finalDigit(k, '1') && keyNotOf(k, "HBMDY") && kind != 0) {
    // When an earlier word came from the same token, the one is changed just if that word is the
    // comma word and opens the token.
    if (kind == 13 && sameTokenBefore(w, s)) {
      NLPE_Word* p = w->previous;
      NLPE_Word* pp = p->previous;
      const bool other = !pp || pp == s->wordHeader || pp->wordIn != w->wordIn;
      if (!equals(p->text, "P#CU#COMA") || !other) return;
    }
    if (!feminineForOne(m)) masculineOne(c, w);
    return;
  }
  // "P#NU#CHIFF2PS#02" goes masculine before "euros" and stays before "P#CU#libras", whose ending
  // in "as" marks it feminine. A key ending in 22 is left alone by finalDigit.
  if (finalDigit(k, '2') && keyNotOf(k, "THBMDY") && !feminineForTwo(m)) masculineTwo(c, w);
}

// With no following word to agree with, the source's own ending decides: an ordinal loses its last
// code, and a source ending in s, or with o or a just before its last character, keeps its numeral
// unchanged.
void atTheEnd(NLPE_Context* c, DLSTTS* s, NLPE_Word* w) {
  const char* k = w->text;
  const char* src = w->wordIn->text;
  const int kind = w->wordIn->type;
  const char end = lastOf(src);
  if (length(src) > 1 && (end == 'o' || end == 'a' || end == '\xBA' || end == '\xAA') && kind != 4 && kind != 9) {
    drop(w);
    return;
  }
  const std::size_t n = length(src);
  const char second = n >= 2 ? src[n - 2] : (n ? src[0] : 0);
  const bool plain =
      end != 's' && second != 'o' && second != 'a' && kind != 0 && !(kind == 13 && sameTokenBefore(w, s));
  if (finalDigit(k, '1')) {
    // The third character is F in fraction keys such as "P#FR#", whose one is left as it is.
    if (plain && !(length(k) > 2 && k[2] == 'F')) masculineOne(c, w);
    return;
  }
  if (finalDigit(k, '2') && plain) masculineTwo(c, w);
}

}  // namespace

int postword_portuguese(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    // beforeAWord and atTheEnd read these fields without checks of their own, so this test must
    // stay ahead of them.
    if (!w->wordIn || !w->wordIn->text || !w->transcription) continue;
    NLPE_Word* n = w->next;
    const int nature = natureOf(w);
    if (nature == 41 && n && natureOf(n) != 29 && natureOf(n) != 44) {
      beforeAWord(c, s, w, n);
    } else if ((nature == 41 || nature == 53) && (!n || natureOf(n) == 29 || natureOf(n) == 44) &&
               keyNotOf(w->text, "HBMT")) {
      atTheEnd(c, s, w);
    }
  }
  return 0;
}

// ---- Tones ----

int Tone_POE(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  // Stress outside 0 to 6 counts as 0, which keeps the index within the tone tables.
  auto level = [](const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; };
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    // A syllable followed by another of its word gets its tone at once; the break and nature tests
    // below concern word ends.
    if (y->next && y->next->word == w) {
      setSylTone(y, stress2tone_table[w && w->syllableCount == 1 ? 0 : level(y)]);
      continue;
    }
    const int nature = w ? natureOf(w) : 0;
    if (breakOf(y) == 5) {
      setSylTone(y, among(nature, {28, 33, 44, 45}) ? 11 : among(nature, {29, 54}) ? 10 : 2);
    } else if (among(nature, {0, 11, 13, 14, 23, 30, 31, 32, 38, 41, 53})) {
      setSylTone(y, stress2tone_table[level(y)]);
    } else {
      setSylTone(y, 2);
      // The phrase mark is set here, where no strong break was found and the word's nature is not
      // among those listed. The tone 2 given here or at a break is what the second pass looks for.
      phraseOf(y) = 3;
    }
  }
  // Stops before the last syllable, since the rules need the word of the next one. It must follow
  // the first loop, whose tones it tests.
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    NLPE_Word* next = y->next->word;
    const int f = next ? FunctionWord(next) : 0;
    const int own = y->word ? FunctionWord(y->word) : 0;
    const bool question = next && next->text && next->text[0] == '?';
    const int l = level(y);
    if (y->tone == 2) {
      if (f == 1 || f == 5) {
        if (own == 0) setSylTone(y, 4);
      } else if (f == 2) {
        setSylTone(y, question ? 14 : 5);
      } else if (f == 3 || f == 4) {
        setSylTone(y, 17);
      }
    } else if (y->tone >= 20 && y->tone <= 25 && own == 0) {
      if (f == 1 || f == 5) {
        setSylTone(y, stress2tone_A_HH[l]);
      } else if (f == 2) {
        setSylTone(y, question ? stress2tone_A_HZH[l] : stress2tone_A_L_L_[l]);
      } else if (f == 3 || f == 4) {
        setSylTone(y, stress2tone_A_HP1[l]);
      }
    }
  }
  return 1;
}

}  // namespace speech
