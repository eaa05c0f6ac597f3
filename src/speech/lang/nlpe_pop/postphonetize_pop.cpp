// The Polish post-lexical pass: each word's stress (penultimate by default) and the rules at its
// boundaries (geminates, the glottal stop, the palatal nasal, palatalization before "i", devoicing and
// voicing).
#include <cstdint>

#include "core/support/BBANSI.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// Table slices: voiced obstruents and their voiceless partners, plain consonants and their palatal ones.
constexpr int kVoicedFirst = 0, kVoicedLast = 17;
constexpr int kVoicelessFirst = 18, kVoicelessLast = 35;
constexpr int kPlainFirst = 59, kPlainLast = 79;
constexpr int kPalatalFirst = 80;

constexpr int kNasalPalatal = 44;  // "n'"
constexpr int kS = 26, kSh = 27, kSPalatal = 28, kZPalatal = 10;
constexpr int kI = 49;
constexpr int kNasalJ = 101;  // "j~"
constexpr int kGlottal = 104;
constexpr int kPause = 105;

// Boundary geminates: a code X ending one word and starting the next becomes one geminate.
struct Geminate {
  int single, geminate;
};
constexpr Geminate kGeminates[] = {{45, 36}, {44, 37}, {26, 34}, {28, 35}, {23, 38}, {24, 39}, {8, 16},
                                   {10, 17}, {22, 33}, {46, 40}, {41, 42}, {4, 15},  {27, 43}};

constexpr int kUnset = 5;

struct Survey {
  int vowels = 0;
  int s1 = kUnset, s2 = kUnset, s3 = kUnset;
};

bool isVowel(const NLPE_Phoneme* p) { return p && p->cls <= 4; }
bool isConsonant(const NLPE_Phoneme* p) { return p && p->cls > 5; }

class Pass {
 public:
  Pass(NLPE_Context* c, DLSTTS* s) : c_(c), s_(s) {}

  void run() {
    for (NLPE_Word* w = s_->wordHeader->next; w; w = w->next) {
      s_->wordCurrent = w;
      word(w);
    }
  }

 private:
  NLPE_Context* c_;
  DLSTTS* s_;
  int stressedHere_ = 0;   // A
  int stressedAhead_ = 0;  // B

  std::uint16_t code(int index) const { return postPhoCode_gen(c_, index); }
  // The phoneme carries the table's code, whatever its stress mark.
  bool is(const NLPE_Phoneme* p, int index) const {
    const std::uint16_t k = code(index);
    return p && k != PHOCODE_ABSENT && (p->code & 0x0FFF) == (k & 0x0FFF);
  }
  bool isPhoneme(const NLPE_Phoneme* p) const { return p && p != s_->phonemeHeader; }

  // The partner of the phoneme in a pair table, given in place of it; nothing when it isn't in the slice.
  void swapPair(NLPE_Phoneme* p, int from, int to, int partner) {
    if (!c_->postPhoCodes || to >= c_->postPhoCount) return;
    const std::int32_t k =
        phocode_match(static_cast<std::uint16_t>(p->code & 0x0FFF), c_->postPhoCodes + from, c_->postPhoCodes + to);
    if (k >= 0) putPhoCode_gen(c_, p, code(partner + k));
  }

  static void setLevel(NLPE_Phoneme* p, int level) {
    static constexpr std::uint16_t kMarks[3] = {0, 0x2000, 0x3000};
    p->stress = static_cast<std::int16_t>(level);
    p->code = static_cast<std::uint16_t>((p->code & 0x0FFF) | kMarks[level]);
  }

  Survey survey(NLPE_Word* w, int* counter) const {
    Survey v;
    int stressed = 0;
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      if (isVowel(p)) ++v.vowels;
      if (p->stress == 0) continue;
      ++*counter;
      if (stressed == 0) {
        v.s1 = p->stress;
      } else if (stressed == 1) {
        v.s2 = p->stress;
      } else {
        v.s3 = p->stress;
      }
      ++stressed;
    }
    return v;
  }

  NLPE_Phoneme* lastPhoneme(NLPE_Word* w) const {
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 1; p && i < w->phonemeCount && p->next && p->next->word == w; ++i) p = p->next;
    return p;
  }

  // The vowels of the word, in order.
  template <typename F>
  void eachVowel(NLPE_Word* w, F f) const {
    NLPE_Phoneme* p = w->firstPhoneme;
    int k = 0;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      if (isVowel(p)) f(p, k++);
    }
  }

  static int tokenType(const NLPE_Word* w) { return w->wordIn ? w->wordIn->type : 0; }
  static bool ruleStressFor(const NLPE_Word* w, bool verbatimToo) {
    switch (tokenType(w)) {
      case 0:
      case 3:
      case 4:
      case 5:
      case 7:
      case 9:
      case 10:
      case 13: return false;
      case 6:
        if (verbatimToo) return false;
        break;
      default: break;
    }
    return w->type != 0x35 && w->flags == 1;
  }

  // Penultimate stress, a secondary one on the first vowel of a word of four or more.
  void defaultStress(NLPE_Word* w, int vowels) {
    int k = 0;
    for (NLPE_Phoneme* p = lastPhoneme(w); isPhoneme(p) && p->word == w; p = p->previous) {
      if (!isVowel(p)) continue;
      ++k;
      setLevel(p, k == 2 ? 1 : (vowels >= 4 && k == vowels) ? 2 : 0);
      if (p == w->firstPhoneme) break;
    }
  }

  void stressRules(NLPE_Word* w, NLPE_Word* n, const Survey& v, const Survey& vn) {
    const int wn = natureOf(w), nn = natureOf(n);
    const bool governs = wn == 0x18 || wn == 0x40 || wn == 0x45 || wn == 0x4F;
    // a. A preposition-like word before a pronoun.
    if (governs && (inRange(nn, 0x10, 0x16) || nn == 0x3F)) {
      if (v.vowels == 1 && vn.vowels == 1) {
        eachVowel(w, [](NLPE_Phoneme* p, int) { setLevel(p, 1); });
        return;
      }
      if (v.vowels == 2 && vn.vowels == 1 && isVowel(lastPhoneme(w))) {
        eachVowel(w, [](NLPE_Phoneme* p, int k) { setLevel(p, k == 0 ? 0 : 1); });
        return;
      }
    }
    // b. Spelled tokens: stress on the last letter.
    if (tokenType(w) == WORDIN_SPELLED) {
      const int last = v.vowels - 1;
      eachVowel(w, [&](NLPE_Phoneme* p, int k) { setLevel(p, k == last ? 1 : (v.vowels >= 3 && k == 0) ? 2 : 0); });
      return;
    }
    // c. Two monosyllables while nothing carried a lexical stress yet.
    if (v.vowels == 1 && vn.vowels == 1 && stressedHere_ == 0 && stressedAhead_ == 0) {
      eachVowel(w, [](NLPE_Phoneme* p, int) { setLevel(p, 1); });
      stressedAhead_ = 0;
      return;
    }
    // d. "nie" takes the stress of a one-syllable verb.
    if (w->text && BBANSI_stricmp(w->text, "nie") == 0 && nn == 0x0B && vn.vowels == 1) {
      eachVowel(w, [](NLPE_Phoneme* p, int) { setLevel(p, 1); });
      eachVowel(n, [](NLPE_Phoneme* p, int) { setLevel(p, 0); });
      return;
    }
    // e. A monosyllable is stressed unless it leans on a neighbour.
    if (v.vowels == 1 && v.s1 != 1) {
      const NLPE_Word* before = w->previous;
      const bool afterNie = before && before->text && BBANSI_stricmp(before->text, "nie") == 0;
      if (afterNie || FunctionWordPOP(w) == 1 || !ruleStressFor(w, false)) {
        ruleG(w, v);
      } else {
        eachVowel(w, [](NLPE_Phoneme* p, int) { setLevel(p, 1); });
      }
      return;
    }
    // f. A lexical primary stress stays, unless the lexicon marked two.
    if (v.s1 == 1) {
      if (v.s2 == 1 && ruleStressFor(w, true)) defaultStress(w, v.vowels);
      return;
    }
    ruleG(w, v);
  }

  // g. The default stress, or one of two marks dropped when a secondary precedes a primary.
  void ruleG(NLPE_Word* w, const Survey& v) {
    if (!ruleStressFor(w, false)) return;
    if (v.s2 != 1 && v.s3 != 1) {
      defaultStress(w, v.vowels);
      return;
    }
    if (v.s1 != 2 || v.s2 != 1) return;
    int primaries = 0;
    for (NLPE_Phoneme* p = lastPhoneme(w); isPhoneme(p) && p->word == w; p = p->previous) {
      if (isVowel(p)) {
        if (p->stress == 1) {
          ++primaries;
        } else if (primaries == 1) {
          setLevel(p, 0);
          primaries = 2;
        }
      }
      if (p == w->firstPhoneme) break;
    }
  }

  static bool inRange(int n, int low, int high) { return n >= low && n <= high; }

  void geminate(NLPE_Word* w, NLPE_Word* n) {
    if (junctionOf(w) != 0 || !n || !n->firstPhoneme) return;
    NLPE_Phoneme* f = n->firstPhoneme;
    NLPE_Phoneme* l = f->previous;
    if (!isPhoneme(l) || (l->code & 0x0FFF) != (f->code & 0x0FFF)) return;
    for (const Geminate& g : kGeminates) {
      if (!is(f, g.single)) continue;
      if (putPhoCode_gen(c_, f, code(g.geminate))) Delete_PhoEx(s_, l);
      return;
    }
  }

  // One of the two phonemes before p is a vowel or a pause.
  bool openBefore(const NLPE_Phoneme* p) const {
    const NLPE_Phoneme* a = p->previous;
    if (!isPhoneme(a)) return false;
    if (a->cls <= 5) return true;
    const NLPE_Phoneme* b = a->previous;
    return isPhoneme(b) && b->cls <= 5;
  }

  void boundary(NLPE_Word* w) {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Phoneme* p = f ? f->previous : nullptr;
    if (!isPhoneme(p)) return;
    const NLPE_Word* before = p->word ? p->word : w->previous;
    // R1: a glottal stop before a vowel that doesn't follow a pause.
    if (isVowel(f) && !is(p, kPause) && insertPhoCode_gen(c_, s_, p, w, code(kGlottal))) f = w->firstPhoneme;
    // R2: the palatal nasal before a sibilant.
    if (is(p, kNasalPalatal) && (is(f, kS) || is(f, kSh) || is(f, kSPalatal) || is(f, kZPalatal)))
      putPhoCode_gen(c_, p, code(kNasalJ));
    bool toR5 = false;
    // R3: palatalization before "i", unless the "i" is the conjunction.
    if ((attributeOf(p) & 0x08) && is(f, kI) && natureOf(w) != 0x19 &&
        !(w->text && BBANSI_stricmp(w->text, "i") == 0)) {
      swapPair(p, kPlainFirst, kPlainLast, kPalatalFirst);
      toR5 = true;
    }
    bool toR6 = false;
    // R4: final devoicing before a vowel or a voiceless consonant.
    if (!toR5 && isConsonant(p) && (attributeOf(p) & 0x02) && openBefore(p)) {
      if (isVowel(f) || (isConsonant(f) && ((attributeOf(f) & 0x01) || f->cls == 12))) {
        swapPair(p, kVoicedFirst, kVoicedLast, kVoicelessFirst);
      } else if (isConsonant(f)) {
        toR6 = true;
      }
    }
    // R5: devoicing before a pause-like phoneme.
    if (!toR6 && f->cls == 5 && isConsonant(p) && (attributeOf(p) & 0x02))
      swapPair(p, kVoicedFirst, kVoicedLast, kVoicelessFirst);
    // R6: a preposition's last consonant voices before a vowel or a voiced consonant.
    const int pn = before ? before->type : 0;
    if ((pn == 0x18 || pn == 0x40 || pn == 0x45 || pn == 0x4F) && isConsonant(p) && (attributeOf(p) & 0x01) &&
        (isVowel(f) || (isConsonant(f) && ((attributeOf(f) & 0x02) || f->cls == 12))))
      swapPair(p, kVoicelessFirst, kVoicelessLast, kVoicedFirst);
    // R7: regressive voicing.
    if (openBefore(p) && isConsonant(p) && (attributeOf(p) & 0x01) && (attributeOf(f) & 0x04))
      swapPair(p, kVoicelessFirst, kVoicelessLast, kVoicedFirst);
  }

  void word(NLPE_Word* w) {
    NLPE_Word* before = w->previous;
    if (!w->text || !w->firstPhoneme || !isPhoneme(w->firstPhoneme->previous) || !before || before == s_->wordHeader ||
        !before->text)
      return;
    const Survey v = survey(w, &stressedHere_);
    NLPE_Word* n = w->next;
    if (n) {
      if (!n->firstPhoneme) return;
      const Survey vn = survey(n, &stressedAhead_);
      stressRules(w, n, v, vn);
    }
    geminate(w, n);
    boundary(w);
    s_->phonemeCurrent = w->firstPhoneme;
  }
};

}  // namespace

int PostPhonetize_POP(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !s->phonemeHeader) return 1;
  Pass(c, s).run();
  return 1;
}

}  // namespace speech
