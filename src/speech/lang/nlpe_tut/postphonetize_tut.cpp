// The Turkish post-lexical rules, one pass over the words: a final voiceless stop voiced before a
// vowel-initial word, "da"/"de" devoiced after a voiceless consonant, a glottal stop between two vowels
// meeting across words, the flap before a vowel, and the stress and vowel harmony of an ending written
// after an apostrophe.
#include <cstring>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"

namespace speech {

namespace {

constexpr std::uint16_t kStressMark = 0x2000;

bool isVowel(const NLPE_Phoneme* p) { return p && p->cls < 5; }

int kindOf(const NLPE_Word* w) { return w && w->wordIn ? w->wordIn->type : -1; }

// The part of a token after its apostrophe: the ending of a name or an acronym.
bool isSuffixWord(const NLPE_Word* w) { return w && w->text && w->text[0] == '\'' && w->text[1] != '\0'; }

void clearStress(NLPE_Phoneme* p) {
  p->stress = 0;
  p->code = static_cast<std::uint16_t>(p->code & 0x0FFF);
}

void setStress(NLPE_Phoneme* p) {
  p->stress = 1;
  p->code = static_cast<std::uint16_t>((p->code & 0x0FFF) | kStressMark);
}

struct Rules {
  NLPE_Context* c;
  DLSTTS* s;

  std::uint16_t code(int index) const { return postPhoCode_gen(c, index); }
  // Low bytes only: the voice's flags live above them.
  bool lowIs(const NLPE_Phoneme* p, int index) const {
    const std::uint16_t k = code(index);
    return p && k != 0xFFFF && (p->code & 0xFF) == (k & 0xFF);
  }
  NLPE_Phoneme* before(NLPE_Phoneme* p) const { return p && p->previous != s->phonemeHeader ? p->previous : nullptr; }

  static int vowelCount(NLPE_Word* w) {
    int n = 0;
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) n += isVowel(p) ? 1 : 0;
    return n;
  }

  void voicing(NLPE_Word* w, NLPE_Phoneme* f, NLPE_Phoneme* l) {
    if (!isVowel(f) || !(l->flags & 0x04) || isSuffixWord(w) || kindOf(w) == 3 || vowelCount(w->previous) < 2) return;
    if (!c->postPhoCodes || c->postPhoCount < TUT_PHO_COUNT) return;
    const std::int32_t i = phocode_match(l->code, c->postPhoCodes + TUT_P, c->postPhoCodes + TUT_T);
    if (i >= 0) putPhoCode_gen(c, l, code(TUT_B + i));
  }

  void daDe(NLPE_Word* w, NLPE_Phoneme* f) {
    if (!w->text || (std::strcmp(w->text, "da") != 0 && std::strcmp(w->text, "de") != 0)) return;
    NLPE_Phoneme* b = before(f);
    if (b && (b->flags & 0x01) && lowIs(f, TUT_D)) putPhoCode_gen(c, f, code(TUT_T));
  }

  void hiatusAndFlap(NLPE_Word* w) {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Phoneme* b = before(f);
    if (!b) return;
    if (isVowel(f)) {
      if (b->cls > 4) {
        if (lowIs(b, TUT_FLAP)) putPhoCode_gen(c, b, code(TUT_R));
      } else {
        insertPhoCode_gen(c, s, b, w, code(TUT_GLOTTAL));
      }
    } else if (f->cls != 5 && lowIs(b, TUT_FLAP)) {
      putPhoCode_gen(c, b, code(TUT_R));
    }
  }

  // An end-stressed stem hands its stress to the ending; a stem stressed inside keeps it.
  static void stressBeforeSuffix(NLPE_Word* w) {
    NLPE_Word* x = w->next;
    if (!isSuffixWord(x)) return;
    bool endStressed = false, inside = false, last = true;
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 1; p && i < w->phonemeCount && p->next; ++i) p = p->next;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->previous) {
      if (!isVowel(p)) continue;
      if (last) {
        last = false;
        if (p->stress != 0) {
          clearStress(p);
          endStressed = true;
        }
        continue;
      }
      if (p->stress == 0) continue;
      inside = true;
      if (endStressed) clearStress(p);
    }
    if (inside) {
      NLPE_Phoneme* q = x->firstPhoneme;
      for (int i = 0; q && i < x->phonemeCount; ++i, q = q->next) {
        if (q->stress != 0) clearStress(q);
      }
    }
    if (!endStressed || !x->next) return;
    NLPE_Phoneme* lastVowel = nullptr;
    NLPE_Phoneme* q = x->firstPhoneme;
    for (int i = 0; q && i < x->phonemeCount; ++i, q = q->next) {
      if (isVowel(q)) lastVowel = q;
    }
    q = x->firstPhoneme;
    for (int i = 0; q && i < x->phonemeCount; ++i, q = q->next) {
      if (q == lastVowel) {
        if (q->stress == 0) setStress(q);
      } else if (q->stress != 0 && isVowel(q)) {
        clearStress(q);
      }
    }
  }

  // The vowel `v` takes after the vowel `h` (both codes without their stress mark), or -1.
  int harmony(std::uint16_t h, std::uint16_t v) const {
    auto is = [&](std::uint16_t k, std::initializer_list<int> set) {
      for (int i : set) {
        if (code(i) != 0xFFFF && k == code(i)) return true;
      }
      return false;
    };
    const bool back = is(h, {TUT_A, TUT_BACK_I, TUT_O, TUT_U});
    const bool front = is(h, {TUT_E, TUT_I, TUT_OE, TUT_Y});
    if (is(v, {TUT_E}) && back) return TUT_A;
    if (is(v, {TUT_A}) && front) return TUT_E;
    if (is(v, {TUT_I, TUT_U, TUT_Y}) && is(h, {TUT_A, TUT_BACK_I})) return TUT_BACK_I;
    if (is(v, {TUT_BACK_I, TUT_U, TUT_Y}) && is(h, {TUT_E, TUT_I})) return TUT_I;
    if (is(v, {TUT_BACK_I, TUT_I, TUT_Y}) && is(h, {TUT_O, TUT_U})) return TUT_U;
    if (is(v, {TUT_BACK_I, TUT_I, TUT_U}) && is(h, {TUT_OE, TUT_Y})) return TUT_Y;
    return -1;
  }

  void vowelHarmony(NLPE_Word* w) {
    NLPE_Word* x = w->next;
    if ((natureOf(w) != 49 && kindOf(w) != 8) || !isSuffixWord(x)) return;
    const NLPE_Phoneme* last = nullptr;
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      if (isVowel(p)) last = p;
    }
    if (!last) return;
    std::uint16_t h = last->code;
    p = x->firstPhoneme;
    for (int i = 0; p && i < x->phonemeCount; ++i, p = p->next) {
      if (!isVowel(p)) continue;
      const std::uint16_t mark = p->code & kStressMark;
      const int to =
          harmony(static_cast<std::uint16_t>(h & ~kStressMark), static_cast<std::uint16_t>(p->code & ~kStressMark));
      if (to < 0) continue;
      const std::int16_t stress = p->stress;
      if (putPhoCode_gen(c, p, code(to), mark)) p->stress = stress;
      h = p->code;
    }
  }
};

}  // namespace

int PostPhonetize_TUT(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  Rules r{c, s};
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Phoneme* l = r.before(f);
    if (!f) continue;
    if (l && w->previous && w->previous != s->wordHeader) {
      r.voicing(w, f, l);
      r.daDe(w, f);
      r.hiatusAndFlap(w);
    }
    // The ending's stress and harmony need no word before: a sentence may begin with "Ankara'da".
    Rules::stressBeforeSuffix(w);
    r.vowelHarmony(w);
  }
  return 1;
}

}  // namespace speech
