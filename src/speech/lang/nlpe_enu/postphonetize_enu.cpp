// The post-lexical phoneme rules of US English: junctions across words ("'s", "the", "and", a "t" between
// "s" and "s"), aspiration of stops and flapping of "t".
#include <strings.h>

#include <cstring>

#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr std::uint16_t kFlagBoundary = 0x0400;
constexpr std::uint16_t kFlagLexical = 0x0100;
constexpr std::uint8_t kAttrSchwaBefore = 0x04;  // a sibilant: "'s" after it takes a schwa
constexpr std::uint8_t kAttrVoiceless = 0x08;    // "'s" after it is "s"
constexpr std::uint8_t kAttrGlide = 0x10;        // may stand between a stop and its vowel

struct Rules {
  NLPE_Context* c;
  DLSTTS* s;

  std::uint16_t code(int index) const { return postPhoCode_gen(c, index); }
  // A phoneme "is" a symbol when its whole code equals the symbol's; a symbol the voice lacks is nothing.
  bool is(const NLPE_Phoneme* p, int index) const {
    const std::uint16_t k = code(index);
    return p && k != 0xFFFF && p->code == k;
  }
  bool phoneme(const NLPE_Phoneme* p) const { return p && p != s->phonemeHeader; }
  static bool vowel(const NLPE_Phoneme* p) { return p && p->cls <= 4; }
  static bool sameWord(const NLPE_Phoneme* p, const NLPE_Phoneme* q) { return p && q && p->word == q->word; }
  // Word-final: the phoneme after it is another word's, or there is none.
  static bool final(const NLPE_Phoneme* p) { return p && (!p->next || p->next->word != p->word); }
  // N word-final in P's word.
  static bool endsWord(const NLPE_Phoneme* p, const NLPE_Phoneme* n) { return sameWord(p, n) && final(n); }

  // N is "i" at the end of P's word, or "i" then a final "z" ("pretty", "pretties").
  bool finalI(const NLPE_Phoneme* p, const NLPE_Phoneme* n) const {
    if (!is(n, ENU_I)) return false;
    return endsWord(p, n) || (is(n->next, ENU_Z) && endsWord(p, n->next));
  }

  bool flaps(const NLPE_Phoneme* p) const {
    const NLPE_Phoneme* l = phoneme(p->previous) ? p->previous : nullptr;
    const NLPE_Phoneme* n = p->next;
    const NLPE_Phoneme* n2 = n ? n->next : nullptr;
    const NLPE_Phoneme* n3 = n2 ? n2->next : nullptr;
    if (!l || !n) return false;
    const bool unstressedVowel = n->stress == 0 && vowel(n) && sameWord(p, n);
    if (l->stress == 1 && unstressedVowel) return true;
    if (is(l, ENU_R) && phoneme(l->previous) && l->previous->stress == 1 && unstressedVowel) return true;
    if (is(l, ENU_R_SYLLABIC) && finalI(p, n)) return true;
    if (is(l, ENU_SCHWA)) {
      if (finalI(p, n)) return true;
      if (is(n, ENU_I_SHORT) && is(n2, ENU_NG) && endsWord(p, n2)) return true;
      if (is(n, ENU_I_SHORT) && is(n2, ENU_V) && (endsWord(p, n2) || (is(n3, ENU_Z) && endsWord(p, n3)))) return true;
    }
    if (is(l, ENU_EI)) {
      if (is(n, ENU_I_SHORT) && (is(n2, ENU_V) || is(n2, ENU_NG)) && endsWord(p, n2)) return true;
      if (is(n, ENU_SCHWA) && is(n2, ENU_D) && endsWord(p, n2)) return true;
    }
    if (vowel(l) && is(n, ENU_R_SYLLABIC) && n2) {
      if (endsWord(p, n)) return true;
      if (is(n2, ENU_Z) && n3 && endsWord(p, n2)) return true;
    }
    return false;
  }

  void aspirate(NLPE_Phoneme* p, int i) {
    const int stops[3][2] = {{ENU_T, ENU_T_H}, {ENU_P, ENU_P_H}, {ENU_K, ENU_K_H}};
    const NLPE_Phoneme* l = phoneme(p->previous) ? p->previous : nullptr;
    const NLPE_Phoneme* n = p->next;
    for (const auto& [plain, aspirated] : stops) {
      if (!is(p, plain)) continue;
      if ((i != 0 && is(l, ENU_S)) || !sameWord(p, n)) return;
      const NLPE_Phoneme* n2 = n->next;
      const bool before = vowel(n) && (i == 0 || n->stress == 1);
      const bool glided = (attributeOf(const_cast<NLPE_Phoneme*>(n)) & kAttrGlide) && sameWord(p, n2) && vowel(n2) &&
                          (i == 0 || n2->stress == 1);
      if (before || glided) putPhoCode_gen(c, p, code(aspirated));
      return;
    }
  }

  void junctions(NLPE_Word* w, NLPE_Phoneme* f) {
    NLPE_Word* previous = w->previous;
    NLPE_Phoneme* a = f->previous;
    if (a->code & kFlagBoundary) putPhoCode_gen(c, a, code(ENU_T));
    if (std::strcmp(w->text, "'s") == 0) {
      if (attributeOf(a) & kAttrSchwaBefore) {
        insertPhoCode_gen(c, s, a, previous, code(ENU_SCHWA));
      } else if (attributeOf(a) & kAttrVoiceless) {
        putPhoCode_gen(c, f, code(ENU_S));
      }
    }
    if (strcasecmp(previous->text, "the") == 0 && vowel(f) && phoneme(f->previous))
      putPhoCode_gen(c, f->previous, code(ENU_I));
    if (strcasecmp(previous->text, "and") == 0 && !is(f, ENU_S) && f->cls != 5 && phoneme(f->previous))
      Delete_PhoEx(s, f->previous);
    NLPE_Phoneme* t = f->previous;
    if (phoneme(t) && is(t, ENU_T) && phoneme(t->previous) && is(t->previous, ENU_S) && is(f, ENU_S))
      Delete_PhoEx(s, t);
  }
};

}  // namespace

int PostPhonetize_ENU(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !s->phonemeHeader) return 1;
  Rules r{c, s};
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Word* previous = w->previous;
    if (!w->text || !f || !r.phoneme(f->previous) || !previous || previous == s->wordHeader || !previous->text ||
        w->phonemeCount == 0)
      continue;
    r.junctions(w, f);
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      r.aspirate(p, i);
      if (r.is(p, ENU_T) && p->next && r.flaps(p)) putPhoCode_gen(c, p, r.code(ENU_FLAP));
      p->code = static_cast<std::uint16_t>(p->code & ~kFlagLexical);
    }
  }
  return 1;
}

}  // namespace speech
