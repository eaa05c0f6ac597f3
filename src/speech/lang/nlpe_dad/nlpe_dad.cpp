/*
 * Adapts Danish words to their neighbours and supplies the Danish hooks and readers to the shared
 * set-up. Rules looked up by the nature codes of successive words serve two steps: postword_danish
 * rewrites those codes from the stw dictionaries, and PostPhonetize_DAD decides from the sti
 * dictionaries which words keep their primary stress. Both build their keys from the same codes,
 * so a rewrite made before the stress step changes which stress rules match.
 */
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/common/ReaderSlots.h"

#include <cstring>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

constexpr int kRuleWords = 17;
// Marks reach this many words, counting the current one; later bytes of a longer rule leave no
// mark.
constexpr int kWindow = 6;

bool contentClass(int n) {
  return n == 12 || (n >= 15 && n <= 22) || (n >= 24 && n <= 27) || (n >= 34 && n <= 37) || n == 39 || n == 42 ||
         n == 43 || (n >= 61 && n <= 65) || (n >= 67 && n <= 91) || n == 94;
}

int punctuationClass(int n) {
  switch (n) {
    case 28:
    case 44:
    case 45: return 3;
    case 29:
    case 54: return 2;
    case 33:
    case 46: return 4;
    default: return 0;
  }
}

// The cast matters: a signed -1 has to compare as 0xFF.
bool unmarked(const NLPE_Word* w) {
  const auto mark = static_cast<std::uint8_t>(w->signed2);
  return mark == 0xFF || mark == 1;
}

// The bytes of the rule matching the nature codes from w on, cut to the words left; empty without one
// (a rule of no bytes is none).
std::vector<std::uint8_t> ruleAt(DICTM_DICO* dictionaries, const NLPE_Word* w) {
  char key[2 * kRuleWords + 1];
  BuildRuleKey(w, key, sizeof key);
  std::size_t wordsLeft = 0;
  for (const NLPE_Word* x = w; x && wordsLeft < kRuleWords; x = x->next) ++wordsLeft;
  // The first dictionary that holds the key decides. If its entry has no bytes the search ends
  // there, without trying the next dictionary.
  for (DICTM_DICO* d = dictionaries; d; d = d->next) {
    const char* cursor = key;
    const std::int32_t i = FindInDictionaryBuff(d, &cursor, " ", ">");
    if (i < 0) continue;
    std::uint8_t bytes[256] = {};
    std::int32_t pairs = 0, alternatives = 0;
    const std::int32_t n = getAltTransFromDicoEx(d, i, 0, &pairs, &alternatives, sizeof bytes - 1, bytes, nullptr);
    if (n <= 0) return {};
    std::vector<std::uint8_t> out;
    for (std::int32_t k = 0; k < n && k < static_cast<std::int32_t>(sizeof bytes) - 1 && bytes[k]; ++k) {
      out.push_back(bytes[k]);
    }
    // Keeps one byte at most for each word that exists: a rule of five bytes met three words
    // before the end keeps its first three.
    if (out.size() > wordsLeft) out.resize(wordsLeft);
    return out;
  }
  return {};
}

// The phonemes of a word, in order.
template <class F>
void forPhonemes(NLPE_Word* w, F f) {
  for (NLPE_Phoneme* p = w->firstPhoneme; p && p->word == w; p = p->next) f(p);
}

// Stress is held twice, in the field and in the top four bits of the code, and both must change
// together. Code 0x2045 set to level 2 becomes 0x3045; level 0 leaves 0x0045.
void setStress(NLPE_Context* c, NLPE_Phoneme* p, int level) {
  p->stress = static_cast<std::int16_t>(level);
  const std::uint16_t mark = level == 1 ? 0x2000 : level == 2 ? 0x3000 : 0;
  Replace_PhoEx(c, p, static_cast<std::uint16_t>((p->code & 0x0FFF) | mark));
}

void dropPrimaryStresses(NLPE_Context* c, NLPE_Word* w) {
  forPhonemes(w, [&](NLPE_Phoneme* p) {
    if (p->stress == 1) setStress(c, p, 0);
  });
}

int stressedCount(NLPE_Word* w) {
  int n = 0;
  forPhonemes(w, [&](NLPE_Phoneme* p) { n += p->stress != 0; });
  return n;
}

bool typeIn(const NLPE_WordIn* wi, std::initializer_list<int> types) {
  if (!wi) return false;
  for (int t : types) {
    if (wi->type == t) return true;
  }
  return false;
}

// The search starts at 1 because a zero byte ends a rule in ruleAt. Without a "0" entry the result
// is 0xFFFF, which no rule byte can equal, so no position then asks for a stress to be dropped.
std::uint16_t stiZeroCode(const DICTM_DICO* sti) {
  for (int i = 1; sti->phonemeList && sti->phonemeList[i]; ++i) {
    if (std::strcmp(sti->phonemeList[i], "0") == 0) return static_cast<std::uint16_t>(i);
  }
  return 0xFFFF;
}

}  // namespace

int FunctionWordDAD(const NLPE_Word* w) {
  if (!w) return 0;
  if (contentClass(w->type)) return unmarked(w) ? 0 : 1;
  return punctuationClass(w->type);
}

// Differs from FunctionWordDAD in two ways: classes 61, 63 to 65, 67 to 91 and 94 give 0 whatever
// their mark, and for 20, 39 and 62 a mark of 1 counts as a function word.
int FunctionWordDAD2(const NLPE_Word* w) {
  if (!w) return 0;
  const int n = w->type;
  if (n == 12 || (n >= 15 && n <= 19) || n == 21 || n == 22 || (n >= 24 && n <= 27) || (n >= 34 && n <= 37) ||
      n == 42 || n == 43)
    return unmarked(w) ? 0 : 1;
  if (n == 20 || n == 39 || n == 62) return static_cast<std::uint8_t>(w->signed2) == 0xFF ? 0 : 1;
  return punctuationClass(n);
}

int postword_danish(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !c->stw) return 0;
  NLPE_Word* w = s->wordHeader->next;
  while (w) {
    const std::vector<std::uint8_t> rule = ruleAt(c->stw, w);
    if (rule.empty()) {
      w = w->next;
      continue;
    }
    // Moves w past the words the rule covered, so rules don't overlap and a rewritten word isn't
    // matched again as the start of another rule.
    for (std::size_t k = 0; k < rule.size() && w; ++k, w = w->next) natureOf(w) = rule[k];
  }
  return 0;
}

int PostPhonetize_DAD(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !c->sti) return 0;
  const std::uint16_t zero = stiZeroCode(c->sti);
  std::uint8_t stressedWords = 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_WordIn* token = w->wordIn;
    NLPE_Word* next = w->next;
    const char* text = token && token->text ? token->text : "";
    const bool hyphen = std::strchr(text, '-') != nullptr;
    int levels[3] = {0, 0, 0};
    int count = 0;
    forPhonemes(w, [&](NLPE_Phoneme* p) {
      if (p->stress == 0) return;
      if (count < 3) levels[count] = p->stress;
      ++count;
    });
    // When the first two stresses are both primary, just the first primary survives; secondary
    // ones stay, so 1, 1, 2 becomes 1, 0, 2.
    if (w->type != 53 && token && !typeIn(token, {0, 6, 9, 10}) && !hyphen && count >= 2 && levels[0] == 1 &&
        levels[1] == 1) {
      bool first = true;
      forPhonemes(w, [&](NLPE_Phoneme* p) {
        if (p->stress != 1) return;
        if (!first) setStress(c, p, 0);
        first = false;
      });
    }
    const std::size_t length = std::strlen(text);
    // Only the last word made from a hyphenated token gets here; its stresses all become
    // secondary.
    if (hyphen && length && text[length - 1] != '-' && !typeIn(token, {0, 3, 4, 5, 6, 9, 10}) && w->type != 53 &&
        (!next || next->wordIn != token || next->type == 29)) {
      forPhonemes(w, [&](NLPE_Phoneme* p) {
        if (p->stress != 0) setStress(c, p, 2);
      });
    }
    // A function word loses primary and secondary stress alike, unless punctuation follows or it
    // is the last word.
    if (!(token && token->type == 6) && FunctionWordDAD2(w) == 1 && next) {
      const int nextClass = FunctionWordDAD2(next);
      if (nextClass < 2 || nextClass > 4) {
        forPhonemes(w, [&](NLPE_Phoneme* p) {
          if (p->stress != 0) setStress(c, p, 0);
        });
      }
    }
    // Has to follow the steps above, as it counts the stresses they left. If no word since the
    // last reset is stressed when a pause comes next, the first phoneme of class below 5 in this
    // word takes a primary stress.
    if (stressedCount(w) > 0) {
      ++stressedWords;
    } else if (stressedWords == 0 && next &&
               (next->type == 28 || next->type == 29 || next->type == 44 || next->type == 45)) {
      NLPE_Phoneme* vowel = nullptr;
      forPhonemes(w, [&](NLPE_Phoneme* p) {
        if (!vowel && p->cls < 5) vowel = p;
      });
      if (vowel) setStress(c, vowel, 1);
      stressedWords = 0;
    }
    if (w->type == 29 || w->type == 44 || w->type == 45 || w->type == 54) stressedWords = 0;
  }

  // window[i] tells whether the word i places ahead keeps its primary stress, and pending how many
  // words the running rule still covers. Both move on one place with each word.
  bool window[kWindow] = {};
  int pending = 0;
  auto clearWindow = [&] {
    for (bool& f : window) f = false;
  };
  auto shiftWindow = [&] {
    for (int i = 0; i + 1 < kWindow; ++i) window[i] = window[i + 1];
    window[kWindow - 1] = false;
  };
  NLPE_Word* w = s->wordHeader->next;
  while (w) {
    const std::vector<std::uint8_t> rule = ruleAt(c->sti, w);
    const int first = rule.empty() ? 0 : rule[0];
    // Outside any rule a word keeps its stresses, and marks left by an earlier rule are discarded.
    if (first == 0 && pending == 0) {
      w = w->next;
      clearWindow();
      continue;
    }
    // A first byte of 4 or more makes the rule act at once, byte by byte on its own words, and
    // ends whatever rule was running.
    if (first >= 4) {
      for (std::uint8_t byte : rule) {
        if (!w) break;
        if (FunctionWordDAD(w) != 1 && byte == zero) dropPrimaryStresses(c, w);
        w = w->next;
      }
      clearWindow();
      pending = 0;
      continue;
    }
    // A rule met while earlier rule words are pending marks the window unless it is a one-word rule.
    const bool wasPending = pending > 0;
    // The first byte, here 2 or 3, doubles as the number of words covered. With Z as the zero
    // code, the rule 3, Z, 3 marks the first and third words, so the second loses its primary
    // stress unless another rule marks it.
    if (!wasPending && first != 1) pending = first;
    if (!rule.empty() && (first != 1 || !wasPending)) {
      // Marks are only added, so an overlapping rule can save a stress but can't withdraw one
      // already saved.
      for (std::size_t i = 0; i < rule.size() && i < kWindow; ++i) {
        if (rule[i] != zero) window[i] = true;
      }
    }
    if (!window[0] && FunctionWordDAD(w) != 1) dropPrimaryStresses(c, w);
    w = w->next;
    shiftWindow();
    if (pending > 0) --pending;
  }
  return 1;
}

// ---- Hooks ----

int gra_pre_dad(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_dad(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // Runs before the null test because postword_danish checks its own arguments; the next line
  // needs the test to read layerArena.
  postword_danish(c, s);
  return c ? InsertEmphasisGlot(c->layerArena, c, s) : 0;
}

int phn2_pre_dad(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_DAD(c, s); }

int ton_pre_dad(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_DAD(c, s); }

int dad_free(NLPE_Context* c) { return LngFree_gen(c); }

int dad_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_dad, sayTel_dad, sayDate_dad, sayTime_dad, sayFraction_dad}));
}

int dad_init(NLPE_Context* c) {
  // Slots not assigned below stay null.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_dad;
  hooks[LNG_SLOT_GRA_POST] = gra_post_dad;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_dad;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_dad;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, nullptr, hooks, dad_free);
}

}  // namespace speech
