// The Portuguese post-lexical rules: liaison phonemes kept or dropped by what the next word begins with,
// then the junction of each word with the next: clitic schwas elided or made glides, sibilants voiced,
// stops made approximants and vowels merged across the boundary.
#include <cstring>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_poe/nlpe_poe.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// The stress bit within a phoneme code; exactly() matches without it and stressed() demands it.
constexpr std::uint16_t kStress = 0x2000;

bool equals(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// One word and its successor, with the tests and edits the rules share. The successor is null at
// the last word, which then gets the liaison and opening-schwa steps but no junction.
struct Junction {
  NLPE_Context* c;
  DLSTTS* s;
  NLPE_Word* w;
  NLPE_Word* n;

  std::uint16_t code(int k) const { return postPhoCode_gen(c, k); }
  // The phoneme, whatever its flag bits.
  bool is(const NLPE_Phoneme* p, int k) const {
    // Absence is tested first, because the low byte of the absent marker could equal that of a
    // real phoneme.
    return p && code(k) != PHOCODE_ABSENT && (p->code & 0xFF) == (code(k) & 0xFF);
  }
  bool isAny(const NLPE_Phoneme* p, std::initializer_list<int> ks) const {
    for (int k : ks) {
      if (is(p, k)) return true;
    }
    return false;
  }
  // The code without flag bits.
  bool exactly(const NLPE_Phoneme* p, int k) const { return p && code(k) != PHOCODE_ABSENT && p->code == code(k); }
  // Stress must be the one flag set; a code with further flag bits matches is() but neither this
  // nor exactly().
  bool stressed(const NLPE_Phoneme* p, int k) const {
    return p && code(k) != PHOCODE_ABSENT && p->code == (code(k) | kStress);
  }
  void put(NLPE_Phoneme* p, int k, std::uint16_t flags = 0) const { putPhoCode_gen(c, p, code(k), flags); }

  // Walks phonemeCount - 1 links from the first phoneme, so the count must be right after every
  // edit. Null when the word has no phonemes left.
  NLPE_Phoneme* last() const {
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 1; p && i < w->phonemeCount; ++i) p = p->next;
    return w->phonemeCount ? p : nullptr;
  }
  NLPE_Phoneme* first() const { return n && n->phonemeCount ? n->firstPhoneme : nullptr; }
  void remove(NLPE_Phoneme* p) const {
    if (p) Delete_PhoEx(s, p);
  }
  bool wordIs(const NLPE_Word* x, const char* text) const { return x && equals(x->text, text); }
  bool hyphen() const { return w->wordIn && w->wordIn->text && std::strchr(w->wordIn->text, '-'); }
};

bool vowelClass(const NLPE_Phoneme* p) { return p && p->cls < 5; }
bool openClass(const NLPE_Phoneme* p) { return p && (p->cls <= 4 || p->cls == 10 || p->cls == 12); }

// The liaison phonemes at the end of the word before, kept or deleted by what this word begins with.
void liaisons(const Junction& j) {
  NLPE_Word* w = j.w;
  if (!w->firstPhoneme) return;
  const int cls = w->firstPhoneme->cls;
  // Each round either returns or deletes a phoneme; the bound stops the loop even if a deletion
  // should leave the list unchanged.
  for (int guard = 0; guard < 64; ++guard) {
    NLPE_Phoneme* p = w->firstPhoneme->previous;
    if (!p || p == j.s->phonemeHeader) return;
    const std::uint16_t flag = p->code & 0x700;
    bool keep;
    if (flag == 0x300) {
      keep = equals(w->text, "P#DA#HYPHENDAY") || cls == 5;
    } else if (flag == 0x400) {
      keep = cls <= 4 && !equals(w->text, "P#DA#HYPHENDAY") && !equals(w->text, "P#HR#HYPHEN");
    } else if (flag == 0x200) {
      keep = cls > 5;
    } else {
      return;
    }
    if (keep) {
      Activate_PhoEx(p);
      destroy_liaisons(j.s, p);
      return;
    }
    Delete_PhoEx(j.s, p);
  }
}

bool inK(const Junction& j) {
  // A hyphenated "se" is left out here because chain() has its own rule for it further down.
  return (j.wordIs(j.w, "se") && !j.hyphen()) || j.wordIs(j.w, "que") || j.wordIs(j.w, "de") ||
         j.wordIs(j.w, "P#DA#2NDEXTRA") || j.wordIs(j.w, "P#CU#de");
}

// The vowels of the two words merged; true when a case applied.
bool merge(const Junction& j, NLPE_Phoneme* l, NLPE_Phoneme* f) {
  NLPE_Word* m = j.n->next;
  NLPE_Phoneme* m1 = m && m->phonemeCount ? m->firstPhoneme : nullptr;
  const bool wAt = j.wordIs(j.w, "@"), nAt = j.wordIs(j.n, "@");
  const bool nHa = j.wordIs(j.n, "h\xE1") || j.wordIs(j.n, "\xE0");
  const bool nA = j.wordIs(j.n, "a");
  if (j.exactly(l, POE_6) && j.exactly(f, POE_a) && !wAt) {
    j.remove(l);
    return true;
  }
  if (j.exactly(l, POE_6) && j.stressed(f, POE_a) && !wAt) {
    j.remove(l);
    // "h\xE1" and "\xE0" are Latin-1 for "há" and "à"; an unstressed 6 after them is absorbed as
    // well.
    if (nHa && j.exactly(m1, POE_6)) j.remove(m1);
    return true;
  }
  if (j.exactly(l, POE_6) && j.stressed(f, POE_6)) {
    // The word "a" between two unstressed 6 vowels: both neighbours go and the middle one becomes
    // a stressed a.
    if (nA && m1 && m1->code == l->code) {
      j.remove(l);
      j.remove(m1);
      j.put(f, POE_a, kStress);
    } else if (nA && j.stressed(m1, POE_a)) {
      // The third word already opens with a stressed a, so the middle vowel gives up its stress.
      j.remove(l);
      j.put(f, POE_a);
      f->stress = 0;
    } else {
      j.remove(l);
      j.put(f, POE_a, kStress);
    }
    return true;
  }
  if (j.stressed(l, POE_6)) {
    if (j.exactly(f, POE_a)) {
      j.remove(l);
      j.put(f, POE_a, kStress);
      return true;
    }
    if (j.stressed(f, POE_a)) {
      j.remove(l);
      return true;
    }
  }
  if (j.is(l, POE_6) && j.exactly(f, POE_6_) && !wAt) {
    j.remove(l);
    j.put(f, POE_a_);
    return true;
  }
  if (j.exactly(l, POE_6) && (j.exactly(f, POE_E) || j.exactly(f, POE_O)) && !wAt) {
    j.remove(l);
    return true;
  }
  if (j.exactly(l, POE_a) && j.exactly(f, POE_6) && !nAt) {
    j.remove(l);
    j.put(f, POE_a);
    return true;
  }
  if (j.stressed(l, POE_a)) {
    if (f && f->code == l->code) {
      // Two stressed a vowels stay as they are unless a third follows "há" or "à"; returning true
      // still keeps the later cases from running.
      if (nHa && m1 && m1->code == l->code) j.remove(l);
      return true;
    }
    if (j.stressed(f, POE_6)) {
      if (nA && m1 && (m1->code == l->code || m1->code == f->code || j.is(m1, POE_a))) {
        j.remove(l);
        j.put(f, POE_a, kStress);
      }
      return true;
    }
  }
  const std::uint16_t u = j.code(POE_u);
  // Masking 0x6000 drops the stress bit and the bit above it, so stressed and unstressed u take
  // the same cases.
  if (l && u != PHOCODE_ABSENT && (l->code & ~0x6000) == u) {
    if (j.exactly(f, POE_u) || j.stressed(f, POE_u)) {
      j.remove(l);
    } else if (j.is(f, POE_i)) {
      // Before i the u normally vanishes, but before the word "no" it survives as the glide w.
      if (j.wordIs(j.n, "no")) {
        j.put(l, POE_w);
      } else {
        j.remove(l);
      }
    } else if (j.is(f, POE_w)) {
      j.remove(l);
      j.put(f, POE_u);
    } else if (j.is(f, POE_j)) {
      j.remove(l);
    } else if (j.exactly(f, POE_schwa)) {
      j.put(l, POE_w);
      j.remove(f);
    } else if (vowelClass(f) && !nAt) {
      j.put(l, POE_w);
    } else {
      return false;
    }
    return true;
  }
  const char* nt = j.n->text ? j.n->text : "";
  const char* wt = j.w->text ? j.w->text : "";
  // Recorded keys such as "P#NU#..." are shielded from the i rules, except after a key whose third
  // letter is H, as in "P#HR#HOURS".
  const bool notKey = !(nt[0] && nt[1] == '#') || (std::strlen(wt) > 2 && wt[2] == 'H') || std::strlen(nt) == 1;
  if (j.exactly(l, POE_i) && notKey) {
    if (j.exactly(f, POE_i)) {
      j.remove(l);
    } else if (j.stressed(f, POE_i)) {
      j.remove(l);
      j.put(f, POE_i, kStress);
    } else if (j.is(f, POE_j)) {
      j.remove(l);
      j.put(f, POE_i);
    } else if (j.exactly(f, POE_schwa)) {
      j.remove(f);
    } else if (vowelClass(f) && !nAt) {
      j.put(l, POE_j);
    } else {
      return false;
    }
    return true;
  }
  if (j.exactly(l, POE_schwa)) {
    // A hyphenated token followed by "a" or "o" makes the schwa a glide. This has to precede the
    // general cases below, which would delete it.
    if (j.hyphen() && nA) {
      j.put(l, POE_j);
      j.put(f, POE_6);
    } else if (j.hyphen() && j.wordIs(j.n, "o")) {
      j.put(l, POE_j);
      j.put(f, POE_u);
    } else if ((nA || j.wordIs(j.n, "\xE0")) && j.is(m1, POE_6)) {
      // The next word can lose its phoneme here, which is why junction() reads first() again after
      // the chain.
      j.remove(l);
      j.remove(f);
      j.put(m1, POE_a);
    } else if (j.is(f, POE_6) && !nAt) {
      j.remove(l);
    } else if (j.is(f, POE_u)) {
      j.remove(l);
      j.put(f, POE_u);
    } else if (f && (f->cls < 5 || f->cls == 12)) {
      j.remove(l);
    } else {
      return false;
    }
    return true;
  }
  return false;
}

// The chain of junction rules; which rule applied (0 none, 81 the first case of "porque").
int chain(const Junction& j, NLPE_Phoneme* l, NLPE_Phoneme* l2, NLPE_Phoneme* f) {
  NLPE_Phoneme* f2 = f ? f->next : nullptr;
  const bool nAt = j.wordIs(j.n, "@");
  // The special clitic cases need a schwa carrying the stress bit; an unstressed one falls through
  // to the later rules.
  const bool clitic = j.stressed(l, POE_schwa);
  if (inK(j) && clitic) {
    if (j.exactly(f, POE_schwa)) {
      j.remove(l);
      return 1;
    }
    if (j.isAny(f, {POE_i, POE_i_, POE_iw})) {
      j.remove(l);
      return 2;
    }
    if (vowelClass(f) && !nAt) {
      j.put(l, POE_j);
      l->stress = 0;
      return 3;
    }
    if (j.isAny(f, {POE_j, POE_w})) {
      j.remove(l);
      return 4;
    }
  }
  if (j.wordIs(j.w, "que") && clitic && j.isAny(f, {POE_f, POE_v, POE_s, POE_z, POE_S, POE_Z})) {
    j.remove(l);
    return 5;
  }
  if (j.wordIs(j.w, "se") && j.isAny(f, {POE_d, POE_b, POE_g})) {
    j.remove(l);
    j.put(f, j.is(f, POE_d) ? POE_D : j.is(f, POE_b) ? POE_B : POE_G);
    return 6;
  }
  if (j.wordIs(j.w, "se") && j.hyphen() && f) {
    if (f->cls < 5 || f->cls == 12) {
      j.remove(l);
      return 7;
    }
    // Class 12 has been dealt with above. Before the other classes over 5 the schwa stays but
    // loses its stress and the top four flag bits.
    if (f->cls > 5) {
      l->stress = 0;
      l->code &= 0x0FFF;
      return 7;
    }
  }
  if (j.wordIs(j.w, "porque") && j.exactly(l, POE_schwa)) {
    if (j.exactly(f, POE_schwa)) {
      j.remove(l);
      return 81;
    }
    if (j.isAny(f, {POE_i, POE_i_, POE_iw, POE_j, POE_f, POE_v, POE_s, POE_z, POE_S, POE_Z})) {
      j.remove(l);
      return 8;
    }
    if ((vowelClass(f) || j.is(f, POE_w)) && !nAt) {
      j.put(l, POE_j);
      return 8;
    }
  }
  if ((j.is(l, POE_S) && j.is(f, POE_S)) || (j.is(l, POE_Z) && j.is(f, POE_Z)) || (j.is(l, POE_r) && j.is(f, POE_R))) {
    j.remove(l);
    return 9;
  }
  // Looks across a final schwa. Equal stops lose the schwa between them, while an approximant
  // before its own stop takes the stop's code and the schwa stays.
  if (j.is(l, POE_schwa) && l2 && f) {
    if ((j.is(l2, POE_d) && j.is(f, POE_d)) || (j.is(l2, POE_b) && j.is(f, POE_b))) {
      j.remove(l);
      return 10;
    }
    if ((j.is(l2, POE_D) && j.is(f, POE_d)) || (j.is(l2, POE_B) && j.is(f, POE_b))) {
      Replace_PhoEx(j.c, l2, f->code);
      return 10;
    }
    // Nothing is edited, but returning keeps the following rules away from this pair.
    if (j.is(l2, POE_s) && j.is(f, POE_s)) return 10;
  }
  // A stop weakens when both its neighbours are open: the last phoneme of this word and the second
  // of the next.
  if (j.isAny(f, {POE_d, POE_b, POE_g}) && openClass(l) && openClass(f2)) {
    j.put(f, j.is(f, POE_d) ? POE_D : j.is(f, POE_b) ? POE_B : POE_G);
    return 11;
  }
  // Both schwas go, leaving the approximant directly before S.
  if (j.isAny(l2, {POE_D, POE_B, POE_G}) && j.exactly(l, POE_schwa) && j.exactly(f, POE_schwa) && j.is(f2, POE_S)) {
    j.remove(l);
    j.remove(f);
    return 12;
  }
  if (j.is(l, POE_W)) {
    if (f && (f->cls <= 4 || j.is(f, POE_j))) {
      j.put(l, POE_l);
      return 13;
    }
    if (j.is(f, POE_l)) {
      j.remove(l);
      return 13;
    }
  }
  if (j.exactly(l, POE_6) && j.exactly(f, POE_6) && !j.wordIs(j.w, "@") && !nAt) {
    j.remove(l);
    j.put(f, POE_a);
    return 14;
  }
  if (j.stressed(l, POE_6) && j.exactly(f, POE_6) && !nAt) {
    j.remove(l);
    j.put(f, POE_a, kStress);
    return 15;
  }
  return merge(j, l, f) ? 16 : 0;
}

// Voices or drops a final S first, then runs the chain, then treats a next word opening in schwa
// plus S. Both ends are read again after each step because the phonemes held may have been
// deleted.
void junction(const Junction& j) {
  NLPE_Phoneme* l = j.last();
  NLPE_Phoneme* f = j.first();
  if (!l || !f) return;
  bool firstS = false;
  if (j.is(l, POE_S)) {
    if ((f->cls <= 4 || f->cls == 12) && !j.wordIs(j.n, "@")) {
      j.put(l, POE_z);
      firstS = true;
    } else if (f->cls > 5 && (attributeOf(f) & 0x02)) {
      firstS = true;
      // S before Z would become a second Z, so it is dropped instead.
      if (j.is(f, POE_Z)) {
        j.remove(l);
      } else {
        j.put(l, POE_Z);
      }
    }
    l = j.last();
    if (!l) return;
  }
  int rule = 0;
  NLPE_Phoneme* l2 = j.w->phonemeCount >= 2 ? l->previous : nullptr;
  // The chain looks one phoneme further back, so a word of a single phoneme does not enter it.
  if (l2 && j.w->wordIn && junctionOf(j.w) == 0) rule = chain(j, l, l2, f);
  l = j.last();
  f = j.first();
  // An S already handled, or a schwa already merged, must not lose a second phoneme to the
  // opening-schwa rule.
  if (!f || firstS || rule == 1 || rule == 81) return;
  NLPE_Phoneme* f2 = f->next;
  if (!j.exactly(f, POE_schwa) || !j.is(f2, POE_S) || !l) return;
  if (l->cls <= 4 || j.isAny(l, {POE_j, POE_w})) {
    j.remove(f);
  } else if (j.is(l, POE_S)) {
    j.put(l, POE_z);
  } else if (l->cls > 5) {
    j.remove(f);
  }
}

}  // namespace

int PostPhonetize_POE(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  // The liaisons before a word are settled on that word's turn, after the junction of the previous
  // word with it has run.
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    const Junction j{c, s, w, w->next};
    liaisons(j);
    if (w->next) junction(j);
    // A word-initial "@S" after punctuation loses its schwa.
    NLPE_Word* before = w->previous != s->wordHeader ? w->previous : nullptr;
    NLPE_Phoneme* p = w->phonemeCount ? w->firstPhoneme : nullptr;
    // The word before must be real, not the header, since its nature decides.
    if (p && w->phonemeCount > 1 && j.exactly(p, POE_schwa) && j.is(p->next, POE_S) && before) {
      const int nature = natureOf(before);
      if (nature == 28 || nature == 29 || nature == 44 || nature == 45) Delete_PhoEx(s, p);
    }
  }
  return 1;
}

}  // namespace speech
