// The Czech word joints: liaison phonemes, the glottal stop before a word's initial vowel, the one-letter
// prepositions that take the voicing of the next word, and a voiced final cluster devoiced before a pause.
#include <cstdint>

#include "core/support/BBANSI.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

constexpr std::uint16_t kLiaisonMask = 0x700;
constexpr std::uint16_t kLiaisonInactive = 0x200;
constexpr std::uint8_t kVoiceless = 0x01;
constexpr std::uint8_t kVoiced = 0x02;

class Joints {
 public:
  Joints(NLPE_Context* c, DLSTTS* s) : c_(c), s_(s) {}

  void run() {
    if (!s_->wordHeader->next) return;
    for (NLPE_Word* w = s_->wordHeader->next->next; w; w = w->next) joint(w);
  }

 private:
  NLPE_Context* c_;
  DLSTTS* s_;

  bool isPhoneme(const NLPE_Phoneme* p) const { return p && p != s_->phonemeHeader; }
  std::uint16_t code(int index) const { return postPhoCode_gen(c_, index); }
  bool is(const NLPE_Phoneme* p, int index) const {
    const std::uint16_t k = code(index);
    return p && k != PHOCODE_ABSENT && (p->code & 0xFF) == (k & 0xFF);
  }
  // The voiced partner's index of the phoneme, -1 when it has none.
  int voicedIndex(const NLPE_Phoneme* p) const {
    for (int i = 0; i < CZC_PAIRS; ++i)
      if (is(p, CZC_VOICED_FIRST + i)) return i;
    return -1;
  }

  static bool text1(const NLPE_Word* w, char letter) {
    return w && w->text && (w->text[0] == letter || w->text[0] == letter - 0x20) && !w->text[1];
  }

  void joint(NLPE_Word* w) {
    NLPE_Phoneme* f = w->firstPhoneme;
    if (!isPhoneme(f) || f->word != w) return;
    NLPE_Phoneme* l = f->previous;
    if (!isPhoneme(l)) return;
    // 1. A liaison phoneme sounds after a vowel or a pause only.
    if ((f->code & kLiaisonMask) == kLiaisonInactive) {
      if (l->cls < 6) {
        Activate_PhoEx(f);
      } else {
        Delete_PhoEx(s_, f);
        f = w->firstPhoneme;
      }
      destroy_liaisons(s_, l);
      if (!isPhoneme(f) || f->word != w) return;
      l = f->previous;
      if (!isPhoneme(l)) return;
    }
    // 2. A glottal stop before an initial vowel.
    if (f->cls <= 4 && insertPhoCode_gen(c_, s_, l, w, code(CZC_GLOTTAL))) f = w->firstPhoneme;
    NLPE_Word* before = w->previous;
    if (!before || before == s_->wordHeader || l->word == w) return;
    // 3. The one-letter prepositions.
    const int nature = natureOf(before);
    if ((nature == 24 || nature == 79) && l->word == before) {
      const auto stress = static_cast<std::uint16_t>(l->code & 0xF000);
      const bool voicedNext = (attributeOf(f) & kVoiced) && f->cls != 10 && f->cls != 14 && f->cls != 15;
      if (text1(before, 'k')) {
        if (voicedNext) putPhoCode_gen(c_, l, code(CZC_g), stress);
      } else if (text1(before, 's')) {
        if (voicedNext) putPhoCode_gen(c_, l, code(CZC_z), stress);
      } else if (text1(before, 'v')) {
        if (attributeOf(f) & kVoiceless) putPhoCode_gen(c_, l, code(CZC_f), stress);
      } else if (text1(before, 'z')) {
        if (attributeOf(f) & kVoiceless) putPhoCode_gen(c_, l, code(CZC_s), stress);
      }
    }
    // 4. A voiced final cluster before a pause.
    if (f->cls == 5 && (attributeOf(l) & kVoiced)) {
      NLPE_Word* owner = l->word;
      for (NLPE_Phoneme* p = l; isPhoneme(p) && p->word == owner && p->cls >= 5 && p->cls <= 12; p = p->previous) {
        const int k = voicedIndex(p);
        if (k >= 0) putPhoCode_gen(c_, p, code(CZC_VOICELESS_FIRST + k), static_cast<std::uint16_t>(p->code & 0xF000));
        if (owner && p == owner->firstPhoneme) break;
      }
    }
  }
};

}  // namespace

int PostPhonetize_CZC(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !s->phonemeHeader) return 1;
  Joints(c, s).run();
  return 1;
}

}  // namespace speech
