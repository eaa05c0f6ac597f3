// The Russian post-lexical pass: voicing assimilation and final devoicing across word boundaries, the
// sibilants after a clitic, and vowel reduction by stress position.
#include <cstdint>

#include "core/support/BBANSI.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

constexpr int kVoicelessFirst = 0, kVoicelessLast = 16;
constexpr int kVoicedFirst = 17, kVoicedLast = 33;
constexpr int kPair = 17;
constexpr int kFullFirst = 34, kFullLastLater = 41, kFullLastFirst = 43;
constexpr int kReduced = 10;

constexpr int kS = 8, kZ = 25, kSh = 14, kShSh = 15, kShSoft = 16, kChSoft = 13, kZh = 31, kZhZh = 32;
constexpr int kI = 34, kY = 35, kISmall = 45, kU = 47, kYReduced = 49;
constexpr int kA = 42, kO = 43, kSchwaFront = 44, kV = 52, kSchwa = 54, kLongSchwa = 55, kGlottal = 56;

constexpr std::uint16_t kPrimary = 0x2000, kSecondary = 0x3000;

// "из-за" and "из-под"
constexpr const char* kDoublePrepositions[] = {"\xE8\xE7-\xE7\xE0", "\xE8\xE7-\xEF\xEE\xE4"};

bool isVowel(const NLPE_Phoneme* p) { return p && p->cls <= 4; }
std::uint16_t mark(const NLPE_Phoneme* p) { return p->code & 0xF000; }
bool stressed(const NLPE_Phoneme* p) { return mark(p) == kPrimary || mark(p) == kSecondary; }

bool cliticNature(int n) { return n == 24 || n == 39 || n == 91; }
int kindOf(const NLPE_Word* w) { return w && w->wordIn ? w->wordIn->type : -1; }

class Pass {
 public:
  Pass(NLPE_Context* c, DLSTTS* s) : c_(c), s_(s) {}

  void run() {
    for (NLPE_Word* w = s_->wordHeader->next; w; w = w->next) word(w);
  }

 private:
  NLPE_Context* c_;
  DLSTTS* s_;

  std::uint16_t code(int index) const { return postPhoCode_gen(c_, index); }
  bool isPhoneme(const NLPE_Phoneme* p) const { return p && p != s_->phonemeHeader; }
  // The code in full, flags included.
  bool same(const NLPE_Phoneme* p, int index) const {
    return isPhoneme(p) && code(index) != PHOCODE_ABSENT && p->code == code(index);
  }
  // The low byte only.
  bool low(const NLPE_Phoneme* p, int index) const {
    return isPhoneme(p) && code(index) != PHOCODE_ABSENT && (p->code & 0xFF) == (code(index) & 0xFF);
  }
  // A new phoneme for the old, its stress mark kept.
  void become(NLPE_Phoneme* p, int index) { putPhoCode_gen(c_, p, code(index), mark(p)); }
  static void unstress(NLPE_Phoneme* p) {
    p->stress = 0;
    p->code &= 0x0FFF;
  }

  int pairIndex(const NLPE_Phoneme* p, int first, int last) const {
    if (!c_->postPhoCodes || last >= c_->postPhoCount) return -1;
    return phocode_match(p->code, c_->postPhoCodes + first, c_->postPhoCodes + last);
  }

  // P, then the consonants before it in its word.
  template <typename F>
  void walkBack(NLPE_Phoneme* p, F f) {
    NLPE_Word* l = p->word;
    for (NLPE_Phoneme* q = p; isPhoneme(q) && q->word == l; q = q->previous) {
      if (q->cls <= 4) break;
      f(q);
    }
  }

  // The voiceless partners of the cluster's devoiceable phonemes; with f given, the phoneme before it
  // ends marked voiceless.
  void devoice(NLPE_Phoneme* p, NLPE_Phoneme* f) {
    walkBack(p, [&](NLPE_Phoneme* q) {
      if (attributeOf(q) & 0x10) {
        const int k = pairIndex(q, kVoicedFirst, kVoicedLast);
        if (k >= 0) putPhoCode_gen(c_, q, code(kVoicelessFirst + k));
      }
      if (f && isPhoneme(f->previous)) attributeOf(f->previous) = 0x01;
    });
  }

  void consonants(NLPE_Word* v, NLPE_Phoneme* f, NLPE_Phoneme* p) {
    const bool otherWord = p->word != f->word;
    const bool fVoiced = (attributeOf(f) & 0x02) && (f->cls == 7 || f->cls == 11);
    const bool pVoiced = (attributeOf(p) & 0x02) && (p->cls == 7 || p->cls == 11 || p->cls == 12);
    const int vn = natureOf(v);
    // 1. Voicing before a voiced obstruent.
    if (fVoiced && (attributeOf(p) & 0x01) && otherWord) {
      walkBack(p, [&](NLPE_Phoneme* q) {
        if (!(attributeOf(q) & 0x08)) return;
        const int k = pairIndex(q, kVoicelessFirst, kVoicelessLast);
        if (k >= 0) putPhoCode_gen(c_, q, code(k + kPair));
      });
    }
    // 2. Final devoicing, except at the end of a preposition.
    if (!fVoiced && pVoiced && otherWord && vn != 24) devoice(p, nullptr);
    // 3. A preposition devoices before a voiceless consonant.
    if ((attributeOf(f) & 0x01) && (f->cls == 8 || f->cls == 11) && pVoiced && otherWord && vn == 24) devoice(p, f);
    // 4. Sibilants after a clitic.
    if (cliticNature(vn)) {
      auto before = [&] { return isPhoneme(f->previous) && f->previous->word != f->word ? f->previous : nullptr; };
      if (NLPE_Phoneme* q = before(); q && same(q, kS) && (same(f, kSh) || same(f, kShSh))) become(q, kSh);
      if (NLPE_Phoneme* q = before(); q && same(q, kZ) && (same(f, kZh) || same(f, kZhZh))) become(q, kZh);
      if (NLPE_Phoneme* q = before(); q && same(q, kS) && (same(f, kShSoft) || same(f, kChSoft))) become(q, kShSoft);
    }
  }

  void reduce(NLPE_Phoneme* x, int i) {
    const int last = i == 0 ? kFullLastFirst : kFullLastLater;
    for (int k = kFullFirst; k <= last; ++k) {
      if (!low(x, k)) continue;
      putPhoCode_gen(c_, x, code(k + kReduced));
      break;
    }
    unstress(x);
  }

  void insertGlottal(NLPE_Word* w) {
    NLPE_Phoneme* first = w->firstPhoneme;
    if (first && isPhoneme(first->previous)) insertPhoCode_gen(c_, s_, first->previous, w, code(kGlottal));
  }

  void vowels(NLPE_Word* w, NLPE_Word* v, NLPE_Phoneme* f, NLPE_Phoneme* p) {
    bool afterDouble = false;
    for (const char* d : kDoublePrepositions) afterDouble = afterDouble || (v->text && BBANSI_stricmp(v->text, d) == 0);
    // The phonemes of the word as it is now: a glottal stop put before it doesn't lengthen the walk.
    const int count = w->phonemeCount;
    const int wn = natureOf(w), vn = natureOf(v);
    const int wk = kindOf(w), vk = kindOf(v);
    const bool cliticWord = cliticNature(wn) && (wk == 1 || wk == 4 || wk >= 14);
    const bool afterClitic = (cliticNature(vn) && (vk == 1 || vk == 4 || vk >= 14)) || afterDouble;
    const bool byStress = wn != 38 && wn != 41 && wn != 49 && (wk == 1 || wk >= 14);
    bool firstStressed = false;
    bool stressFound = false;
    int n = 0;
    NLPE_Phoneme* x = f;
    for (int i = 0; i < count && isPhoneme(x); ++i, x = x->next) {
      if (x->cls > 4) continue;
      ++n;
      // a. A long schwa shortens unless a pause follows closely.
      if (low(x, kLongSchwa)) {
        const NLPE_Phoneme* n1 = x->next;
        const NLPE_Phoneme* n2 = n1 ? n1->next : nullptr;
        if (!(n1 && n1->cls == 5) && !(n2 && n2->cls == 5)) putPhoCode_gen(c_, x, code(kSchwaFront));
      }
      NLPE_Phoneme* before = isPhoneme(x->previous) ? x->previous : nullptr;
      // b. The conjunction "и" after a vowel or a sonorant takes a glottal stop.
      if (wn == 91 && i == 0 && low(x, kI) && before &&
          (before->cls <= 4 || before->cls == 9 || before->cls == 10 || before->cls == 12))
        insertGlottal(w);
      // c. So does an emphasised vowel-initial word.
      if (isVowel(w->firstPhoneme) && emphasisOf(w) == 1 && !(isPhoneme(x->previous) && x->previous->cls == 5))
        insertGlottal(w);
      before = isPhoneme(x->previous) ? x->previous : nullptr;
      // d. Word-initial "i" after a hardening consonant.
      if (i == 0 && low(x, kI) && before && (attributeOf(before) & 0x04)) {
        if (stressed(x)) {
          putPhoCode_gen(c_, x, code(kY), mark(x));
        } else {
          putPhoCode_gen(c_, x, code(kISmall));
        }
      }
      // e. A stressed clitic loses its stress.
      if (cliticWord && stressed(x)) reduce(x, i);
      // f. The clitic's vowels reduce by the stress of its host's first vowel.
      if (afterClitic) {
        if (n == 1) firstStressed = mark(x) == kPrimary;
        NLPE_Word* l = p->word;
        for (NLPE_Phoneme* q = p; isPhoneme(q) && q->word == l; q = q->previous) {
          if (low(q, kA) || low(q, kO)) become(q, firstStressed ? kV : kSchwa);
        }
      }
      // g. Reduction around the stressed vowel.
      if (byStress) {
        if (!stressFound) {
          if (mark(x) == kPrimary) {
            NLPE_Phoneme* q = x->previous;
            while (isPhoneme(q) && q->word == w && q->cls > 4) q = q->previous;
            if (isPhoneme(q) && q->word == w && low(q, kSchwa)) become(q, kV);
            stressFound = true;
          }
        } else {
          if (mark(x) == kPrimary) {
            reduce(x, i);
            if (low(x, kA) || low(x, kO)) become(x, kSchwa);
            unstress(x);
          }
          if (low(x, kV)) become(x, kSchwa);
        }
      }
      // h. A reduced vowel carries no stress.
      if (mark(x) == kPrimary && (low(x, kV) || low(x, kSchwa) || low(x, kISmall) || low(x, kU) || low(x, kYReduced)))
        unstress(x);
    }
  }

  void word(NLPE_Word* w) {
    NLPE_Word* v = w->previous;
    NLPE_Phoneme* f = w->firstPhoneme;
    if (!w->text || !f || !isPhoneme(f->previous) || !v || v == s_->wordHeader || !v->text) return;
    NLPE_Phoneme* p = f->previous;
    consonants(v, f, p);
    if (w->phonemeCount == 0) return;
    vowels(w, v, f, p);
  }
};

}  // namespace

int PostPhonetize_RUR(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !s->phonemeHeader) return 1;
  Pass(c, s).run();
  return 1;
}

}  // namespace speech
