// Swedish post-lexical rules: word, compound and hyphenated-token stress, retroflexion and velar
// assimilation across a word boundary, and phrase stress from the voice's "STI" rules over word natures.
#include <cstdint>
#include <cstring>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sws/nlpe_sws.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// Positions in the voice's postPhoCodes table. The six dentals kD to kS and the six retroflexes
// kRd to kRs stand in the same order, so a dental's position plus 6 is its retroflex: kT is 1, kRt
// is 7. Reordering either run breaks retroflex().
enum Code { kD, kT, kTh, kL, kN, kS, kRd, kRt, kRth, kRl, kRn, kRs, kNg, kR, kG, kK, kKh, kZero };

constexpr int kNoStress = 5;
constexpr int kRuleWords = 17;
constexpr int kWindow = 6;

std::uint16_t code(const NLPE_Context* c, int index) { return postPhoCode_gen(c, index); }

// A phoneme the voice lacks has the code PHOCODE_ABSENT and matches nothing, so the rules that
// need it don't fire.
bool is(const NLPE_Context* c, const NLPE_Phoneme* p, int index) {
  return p && code(c, index) != PHOCODE_ABSENT && p->code == code(c, index);
}

// The index (0 to 5) of a dental, -1 for any other phoneme.
int dental(const NLPE_Context* c, const NLPE_Phoneme* p) {
  if (!p || !c->postPhoCodes) return -1;
  const std::int32_t i = phocode_match(p->code, c->postPhoCodes + kD, c->postPhoCodes + kS);
  return i >= 0 && p->code != PHOCODE_ABSENT ? i : -1;
}

// Stress is held twice, in the field and as stress + 1 in the top four bits of the code, and both
// must change together. Stress 3 puts 0x4000 above the 12 bits that stay.
void setStress(NLPE_Phoneme* p, int stress) {
  p->stress = static_cast<std::int16_t>(stress);
  p->code = static_cast<std::uint16_t>((p->code & 0x0FFF) | (stress + 1) << 12);
}

// Differs from setStress(p, 0), which would leave 1 in the top bits instead of 0.
void clearStress(NLPE_Phoneme* p) {
  p->stress = 0;
  p->code &= 0x0FFF;
}

// The word's own phonemes, at most its phoneme count.
template <typename F>
void eachPhoneme(NLPE_Word* w, F f) {
  NLPE_Phoneme* p = w->firstPhoneme;
  // Phonemes of neighbouring words form one list, so the owner test stops the walk at the next
  // word even if phonemeCount is too high.
  for (int i = 0; p && p->word == w && i < w->phonemeCount; ++i) {
    NLPE_Phoneme* next = p->next;
    f(p);
    p = next;
  }
}

void clearAll(NLPE_Word* w) {
  eachPhoneme(w, [](NLPE_Phoneme* p) {
    if (p->stress) clearStress(p);
  });
}

// The first stressed phoneme takes the given stress (0: keeps its own) and every other one is cleared.
void keepFirst(NLPE_Word* w, int stress) {
  bool first = true;
  eachPhoneme(w, [&](NLPE_Phoneme* p) {
    if (!p->stress) return;
    if (first) {
      if (stress) setStress(p, stress);
      first = false;
    } else {
      clearStress(p);
    }
  });
}

// The first stressed phoneme takes firstStress (0: keeps its own), the last one 1, those between none.
void firstAndLast(NLPE_Word* w, int firstStress) {
  NLPE_Phoneme* first = nullptr;
  NLPE_Phoneme* last = nullptr;
  eachPhoneme(w, [&](NLPE_Phoneme* p) {
    if (!p->stress) return;
    if (!first) first = p;
    last = p;
  });
  eachPhoneme(w, [&](NLPE_Phoneme* p) {
    if (!p->stress || p == first || p == last) return;
    clearStress(p);
  });
  if (first && firstStress) setStress(first, firstStress);
  if (last && last != first) setStress(last, 1);
}

// Decides by the first two stress values, whether there is a third, and the number of vowels (cls
// below 5). With several vowels, 1 alone becomes 4, 1-3-1 becomes 3-0-1 and 3-3 becomes 3-1, while
// 3-1 stays. A single vowel gets 4.
void wordStress(NLPE_Word* w) {
  int slots[3] = {kNoStress, kNoStress, kNoStress};
  int stressed = 0, vowels = 0;
  eachPhoneme(w, [&](NLPE_Phoneme* p) {
    if (p->cls < 5) ++vowels;
    if (!p->stress) return;
    slots[stressed < 2 ? stressed : 2] = p->stress;
    ++stressed;
  });
  if (vowels == 1 && slots[0] != 4) {
    eachPhoneme(w, [](NLPE_Phoneme* p) {
      if (p->cls < 5) setStress(p, 4);
    });
  } else if (slots[0] == 4) {
    if (slots[1] != kNoStress) keepFirst(w, 0);
  } else if (vowels != 1 && slots[0] == 1) {
    if (slots[1] == kNoStress) {
      eachPhoneme(w, [](NLPE_Phoneme* p) {
        if (p->stress == 1) setStress(p, 4);
      });
    } else {
      firstAndLast(w, 3);
    }
  } else if (vowels != 1 && slots[0] == 3) {
    if (slots[1] == 3 || slots[1] == 4 || (slots[1] == 1 && slots[2] != kNoStress)) firstAndLast(w, 0);
  }
}

bool hasHyphen(const NLPE_WordIn* t) { return t && t->text && std::strchr(t->text, '-'); }

// The words of one token share its wordIn, which tells first, middle and last apart: three words
// get 3, none and 1. A lone word passes both outer tests and ends with 1. The text must hold a
// hyphen, since text[n - 1] needs a character.
void hyphenStress(NLPE_Word* w, NLPE_Word* header) {
  NLPE_WordIn* t = w->wordIn;
  const std::size_t n = std::strlen(t->text);
  if (t->text[n - 1] == '-') return;
  switch (t->type) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10: return;
    default: break;
  }
  if (natureOf(w) == 53) return;
  NLPE_Word* before = w->previous;
  NLPE_Word* after = w->next;
  // The layer's head counts as a word of no token, so a token at the chunk's start opens too.
  if (!before || before == header || before->wordIn != t) keepFirst(w, 3);
  if (before && before != header && before->wordIn == t && after && after->wordIn == t && natureOf(after) != 29) {
    clearAll(w);
  }
  if (!after || (after->wordIn && after->wordIn != t) || natureOf(after) == 29) keepFirst(w, 1);
}

void retroflex(NLPE_Context* c, NLPE_Phoneme* f, int dentalIndex) { putPhoCode_gen(c, f, code(c, dentalIndex + 6)); }

void crossWord(NLPE_Context* c, DLSTTS* s, NLPE_Word* w) {
  NLPE_Word* next = w->next;
  NLPE_Phoneme* f = next->firstPhoneme;
  if (!f) return;
  NLPE_Phoneme* l = f->previous;
  // Two phonemes have to precede the boundary, because l may be deleted and the later steps look
  // at whatever then stands before f.
  if (!l || l == s->phonemeHeader || !l->previous || l->previous == s->phonemeHeader) return;
  auto before = [&]() {
    NLPE_Phoneme* p = f->previous;
    return p && p != s->phonemeHeader ? p : nullptr;
  };
  int d = dental(c, f);
  if (is(c, l, kR) && d >= 0) {
    retroflex(c, f, d);
    Delete_PhoEx(s, l);
  }
  // Taken again because f may just have become a retroflex, which is no dental and so skips the
  // next step.
  d = dental(c, f);
  if (NLPE_Phoneme* p = before(); p && (attributeOf(p) & 0x04) && d >= 0) retroflex(c, f, d);
  if (NLPE_Phoneme* p = before();
      p && is(c, p, kR) && FunctionWordSWS(c, w) == 1 && ((attributeOf(f) & 0x04) || is(c, f, kRth) || is(c, f, kR))) {
    Delete_PhoEx(s, p);
  }
  if (NLPE_Phoneme* p = before(); p && is(c, p, kN) && (is(c, f, kG) || is(c, f, kK) || is(c, f, kKh))) {
    putPhoCode_gen(c, p, code(c, kNg));
  }
}

// The "STI" rule for the natures from the word on: its per-word string (length 0: none).
int ruleAt(NLPE_Context* c, const NLPE_Word* w, std::uint8_t out[kRuleWords + 1]) {
  const std::int32_t i = FindRules(c->sti, w);
  if (i < 0) return 0;
  std::uint8_t trans[256];
  std::int32_t pairs = 0, alternatives = 0;
  const std::int32_t n = getAltTransFromDicoEx(c->sti, i, 0, &pairs, &alternatives, sizeof trans, trans, nullptr);
  if (n <= 0) return 0;
  const int length = n < kRuleWords ? n : kRuleWords;
  std::memcpy(out, trans, static_cast<std::size_t>(length));
  return length;
}

// window[0] tells whether the current word keeps its stress, the later entries speak for the words
// after it, and counter is how many words the running rule still covers. A three-word rule
// dropping its first and third words sets 0, 1, 0, and each step shifts the window left by one.
void phraseStress(NLPE_Context* c, DLSTTS* s) {
  // Rules whose phoneme set lacks "0" take stress from no word.
  const bool hasZero = code(c, kZero) != PHOCODE_ABSENT;
  const auto zero = static_cast<std::uint8_t>(code(c, kZero) & 0xFF);
  auto keeps = [&](std::uint8_t ch) { return !hasZero || ch != zero; };
  int window[kWindow] = {};
  int counter = 0;
  auto shift = [&]() {
    for (int i = 0; i + 1 < kWindow; ++i) window[i] = window[i + 1];
    window[kWindow - 1] = 0;
  };
  for (NLPE_Word* p = s->wordHeader->next; p;) {
    std::uint8_t rule[kRuleWords + 1] = {};
    int length = ruleAt(c, p, rule);
    // A rule covers only the words that are left.
    int left = 0;
    for (NLPE_Word* q = p; q && left < kRuleWords; q = q->next) ++left;
    if (length > left) length = left;
    if (length == 0 && counter == 0) {
      for (int& f : window) f = 0;
      p = p->next;
      continue;
    }
    // From four words on, a rule is applied at once and its words are skipped, so no rule starting
    // inside it is looked up.
    if (length >= 4 && counter == 0) {
      NLPE_Word* q = p;
      for (int i = 0; i < length && q; ++i, q = q->next) {
        if (!keeps(rule[i])) clearAll(q);
      }
      for (int& f : window) f = 0;
      p = q;
      continue;
    }
    if (length == 1 && counter == 0) {
      window[0] = window[0] == 1 || keeps(rule[0]) ? 1 : 0;
    } else {
      if (counter == 0) counter = length;
      if (length != 1) {
        // Where rules overlap, a word keeps its stress if either of them keeps it.
        for (int i = 0; i < length && i < kWindow; ++i) window[i] = window[i] == 1 || keeps(rule[i]) ? 1 : 0;
      }
    }
    if (window[0] == 0) clearAll(p);
    shift();
    if (counter > 0) --counter;
    p = p->next;
  }
}

}  // namespace

int PostPhonetize_SWS(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !c->sti) return 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_WordIn* t = w->wordIn;
    if (natureOf(w) != 53 && t && t->type != 0 && t->type != 4 && t->text && t->text[0] && !std::strchr(t->text, '-')) {
      wordStress(w);
    }
    // The prefix also takes in keys with a digit behind it, such as "P#NU#HUNDRED#3". This must
    // follow wordStress, which could stress the word again.
    if (t && t->type == 5 && w->text && std::strncmp(w->text, "P#NU#HUNDRED", 12) == 0) clearAll(w);
    if (hasHyphen(t)) hyphenStress(w, s->wordHeader);
    if (junctionOf(w) == 0 && w->next) crossWord(c, s, w);
  }
  // Runs after the loop because it only removes stress; a word rule run later could give it back.
  phraseStress(c, s);
  return 1;
}

}  // namespace speech
