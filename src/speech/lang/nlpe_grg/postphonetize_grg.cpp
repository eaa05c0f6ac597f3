// The Greek post-lexical rules: a compound ordinal keeps only the stress of its last part, and a word's
// last consonant fuses with or is voiced by the first sound of the next word.
#include <cstring>

#include "lang/common/PhonemeRules.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_grg/nlpe_grg.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr std::uint8_t kKindNumber = 10;
constexpr std::uint8_t kVoicedNext = 0x04;
constexpr const char* kOrdinalPart = "P#NU#CHIFFORDIPART#";

struct Rules : lang::PhonemeRules {
  static bool stressed(NLPE_Word* x) {
    NLPE_Phoneme* p = x->firstPhoneme;
    for (int i = 0; p && i < x->phonemeCount && p->word == x; ++i, p = p->next) {
      if (p->stress != 0) return true;
    }
    return false;
  }

  void compoundOrdinal(NLPE_Word* w) {
    if (!w->wordIn || w->wordIn->type != kKindNumber) return;
    if (std::strncmp(w->text, kOrdinalPart, std::strlen(kOrdinalPart)) != 0) return;
    NLPE_Word* x = w->next;
    if (!x || x->wordIn != w->wordIn || !stressed(x)) return;
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount && p->word == w; ++i, p = p->next) {
      p->stress = 0;
      p->code = static_cast<std::uint16_t>(p->code & 0x0FFF);
    }
  }

  // Deletes the last sound of the word before when it and the first sound are the pair given.
  bool fuse(NLPE_Phoneme* f, int last, int first) {
    NLPE_Phoneme* l = before(f);
    if (!is(l, last) || !is(f, first)) return false;
    Delete_PhoEx(s, l);
    return true;
  }

  void replace(NLPE_Phoneme* p, int index) {
    const std::uint16_t code = postPhoCode_gen(c, index);
    if (code != 0xFFFF) Replace_PhoEx(c, p, code);
  }

  void boundary(NLPE_Word* w, NLPE_Word* previous) {
    if (previous->phonemeCount < 2) return;
    NLPE_Phoneme* f = w->firstPhoneme;
    fuse(f, GRG_S, GRG_S);
    fuse(f, GRG_S, GRG_Z);
    fuse(f, GRG_S, GRG_SH);
    fuse(f, GRG_N, GRG_N);
    fuse(f, GRG_K, GRG_K);
    if (fuse(f, GRG_B, GRG_B)) return;
    NLPE_Phoneme* l = before(f);
    if (!l) return;
    if (is(l, GRG_S) && (f->flags & kVoicedNext)) {
      replace(l, GRG_Z);
    } else if (is(l, GRG_N) && is(f, GRG_B) && (natureOf(previous) == 92 || natureOf(previous) == 80)) {
      replace(l, GRG_M);
    }
  }
};

}  // namespace

int PostPhonetize_GRG(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 1;
  Rules r{c, s};
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Word* previous = w->previous != s->wordHeader ? w->previous : nullptr;
    if (!w->text || !w->firstPhoneme || !r.before(w->firstPhoneme) || !previous || !previous->text) continue;
    r.compoundOrdinal(w);
    r.boundary(w, previous);
  }
  return 1;
}

}  // namespace speech
