/*
 * Supplies one language's hooks, which non_init installs for the engine, and the phoneme and tone
 * rules behind them. PostPhonetize_NON edits the linked phoneme list in three passes: aspiration,
 * stress and endings within words, then destressing by dictionary rules over word sequences, then
 * sound changes where two words meet. Tone_NON later turns syllable stress into tones and adjusts
 * them by the following word. The phoneme passes compare codes through a table set up by
 * InitPostPhonetize_NON, so that must come first. Their order matters too, as later passes read
 * the stresses and aspirated sounds left by earlier ones.
 */
#include "lang/nlpe_non/nlpe_non.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// Code-table entries; the dentals 0-5 and their retroflex counterparts 6-11 are parallel.
enum NonCode {
  kD,
  kT,
  kS,
  kTh,
  kL,
  kN,
  kRd,
  kRt,
  kRs,
  kRth,
  kRl,
  kRn,
  kG,
  kK,
  kP,
  kKh,
  kPh,
  kNg,
  kR,
  kSh,
  kE,
  kAe,
  kSchwa,
  kNonCodes
};
// The order must match NonCode entry by entry, since the enum values index the codes made from
// this list.
const char* const kNonSymbols[kNonCodes] = {"d", "t", "s", "t_h", "l",   "n", "rd", "rt", "rs", "rt_h", "rl", "rn",
                                            "g", "k", "p", "k_h", "p_h", "N", "r",  "S",  "e",  "{",    "@"};
// Distance from a dental to its retroflex: kT 1 becomes kRt 7. Inserting an entry among the first
// twelve breaks this sum.
constexpr int kRetroflex = 6;

// The top four bits of a phoneme code hold its stress mark, the others the sound.
constexpr std::uint16_t kStressMarks = 0xF000;
// The most words one rule can cover, one byte for each; the buffer in rulePass has a spare byte
// beyond it.
constexpr int kMaxRuleBytes = 17;
// Flags for the current word and those after it. Rules of four or more words do not use them, so
// three entries can be written by one rule.
constexpr int kWindow = 6;

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

bool within(int n, int low, int high) { return n >= low && n <= high; }

std::uint16_t code(const NLPE_Context* c, int index) { return postPhoCode_gen(c, index); }

// A symbol the voice lacks matches nothing, nor does a null phoneme. The whole code is compared,
// stress bits included, so a marked vowel does not equal its unmarked entry.
bool is(const NLPE_Context* c, const NLPE_Phoneme* p, int index) {
  const std::uint16_t k = code(c, index);
  return p && k != PHOCODE_ABSENT && p->code == k;
}

// The first of the entries the phoneme is, -1 when none.
int which(const NLPE_Context* c, const NLPE_Phoneme* p, std::initializer_list<int> indices) {
  for (int i : indices) {
    if (is(c, p, i)) return i;
  }
  return -1;
}

bool vowel(const NLPE_Phoneme* p) { return p && p->cls <= 4; }

// Changes the sound and carries over the stress mark, so a stressed phoneme remains stressed.
void become(NLPE_Context* c, NLPE_Phoneme* p, int index) {
  putPhoCode_gen(c, p, code(c, index), static_cast<std::uint16_t>(p->code & kStressMarks));
}

// Stress is held twice, as a field and as bits in the code. The phoneme passes set both here to
// keep them in step.
void setStress(NLPE_Phoneme* p, std::int16_t stress, std::uint16_t mark) {
  p->stress = stress;
  p->code = static_cast<std::uint16_t>((p->code & ~kStressMarks) | mark);
}

// Stresses 1, 3 and 4 have marks; other values give no mark.
std::uint16_t markOf(int stress) {
  switch (stress) {
    case 1: return 0x2000;
    case 3: return 0x4000;
    case 4: return 0x5000;
    default: return 0;
  }
}

// The list header is no phoneme, so the first one has null before it. The result can lie in the
// preceding word.
NLPE_Phoneme* before(DLSTTS* s, NLPE_Phoneme* p) {
  return p && p->previous && p->previous != s->phonemeHeader ? p->previous : nullptr;
}

// The pointers are a snapshot: after an insertion or deletion in the word the vector must be built
// again.
std::vector<NLPE_Phoneme*> phonemesOf(NLPE_Word* w) {
  std::vector<NLPE_Phoneme*> out;
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) out.push_back(p);
  return out;
}

void destressWord(NLPE_Word* w) {
  for (NLPE_Phoneme* p : phonemesOf(w)) {
    if (p->stress != 0) setStress(p, 0, 0);
  }
}

bool endsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && BBANSI_stricmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The aspiration bit a consonant between a plosive and its vowel carries for that plosive.
std::uint8_t releaseBit(int plosive) { return plosive == kK ? 0x08 : plosive == kP ? 0x10 : 0x04; }

int aspirated(int plosive) {
  switch (plosive) {
    case kT: return kTh;
    case kRt: return kRth;
    case kK: return kKh;
    default: return kPh;
  }
}

// ---- Pass 1 ----
void aspirateInside(NLPE_Context* c, DLSTTS* s, NLPE_Word* w, const std::vector<NLPE_Phoneme*>& ps) {
  // A plosive is aspirated before a stressed phoneme, or before a consonant that carries its
  // release bit and is itself followed by one. For p, r and a stressed vowel, the r needs bit
  // 0x10. After an s-sound nothing changes.
  for (NLPE_Phoneme* p : ps) {
    const int plosive = which(c, p, {kT, kRt, kK, kP});
    NLPE_Phoneme* n = p->next;
    if (plosive < 0 || !n || n->word != w) continue;
    const bool released = n->stress != 0 || ((attributeOf(n) & releaseBit(plosive)) && n->next && n->next->stress != 0);
    if (!released || which(c, before(s, p), {kS, kRs, kSh}) >= 0) continue;
    become(c, p, aspirated(plosive));
  }
}

void stressValues(NLPE_Word* w, const std::vector<NLPE_Phoneme*>& ps) {
  int vowels = 0, filled = 0;
  // 5 means no stress in that place. With more than three stressed phonemes the third slot holds
  // the last one, and n stops at 2, which therefore means two or more.
  int slot[3] = {5, 5, 5};
  std::vector<NLPE_Phoneme*> stressed;
  for (NLPE_Phoneme* p : ps) {
    if (vowel(p)) ++vowels;
    if (p->stress == 0) continue;
    stressed.push_back(p);
    slot[std::min(filled, 2)] = p->stress;
    ++filled;
  }
  const int n = std::min(filled, 2);
  const int s1 = slot[0], s2 = slot[1], s3 = slot[2];
  (void)w;
  // The only vowel of a word takes the main value 4, even if it had no stress at all.
  if (vowels == 1 && s1 != 4) {
    for (NLPE_Phoneme* p : ps) {
      if (vowel(p)) setStress(p, 4, markOf(4));
    }
  } else if (s1 == 1 && s2 == 5) {
    for (NLPE_Phoneme* p : ps) {
      if (p->stress == 1) setStress(p, 4, markOf(4));
    }
  } else if (n == 2 && s3 == 3) {
    // The word's last vowel gives up a stress of 3 when at least two others come before it.
    for (auto it = ps.rbegin(); it != ps.rend(); ++it) {
      if (!vowel(*it)) continue;
      if ((*it)->stress == 3) setStress(*it, 0, 0);
      break;
    }
  } else if (n == 1 && s1 == 3) {
    const auto at = std::find(ps.begin(), ps.end(), stressed[0]);
    // A lone 3 moves only when no vowel follows it. Vowels with 0 and 3 then become 3 and 0: the
    // first unstressed vowel takes the stress and later ones lose theirs.
    if (std::any_of(at + 1, ps.end(), [](const NLPE_Phoneme* p) { return vowel(p); })) return;
    bool given = false;
    for (NLPE_Phoneme* p : ps) {
      if (!vowel(p)) continue;
      if (!given) {
        if (p->stress == 0) {
          setStress(p, 3, markOf(3));
          given = true;
        }
      } else if (p->stress != 0) {
        setStress(p, 0, 0);
      }
    }
  } else if ((s1 == 3 || s1 == 4) && s2 == 1 && s3 == 1) {
    // Of the values 4, 1, 1 the middle one is cleared, leaving 4, 0, 1.
    if (stressed[1]->stress == 1) setStress(stressed[1], 0, 0);
  } else if ((s1 == 3 && s2 == 4 && s3 == 5) || (s1 == 4 && s2 == 3 && s3 == 5)) {
    // Two strong stresses do not stand together: 3, 4 becomes 3, 1 and 4, 3 becomes 4, 1.
    setStress(stressed[1], 1, markOf(1));
  }
}

// The unstressed vowel before the last phonemes given (from the end) is reduced to "@".
void suffixRules(NLPE_Context* c, NLPE_Word* w, const std::vector<NLPE_Phoneme*>& ps) {
  const std::string text = w->text ? w->text : "";
  const std::size_t length = text.size();
  const std::size_t count = ps.size();
  auto from = [&](std::size_t back) { return count >= back ? ps[count - back] : nullptr; };
  auto plainE = [&](const NLPE_Phoneme* p) { return is(c, p, kE) && p->stress == 0; };
  // The "e" before the given tail phonemes becomes "@".
  auto reduce = [&](std::size_t minimum, std::initializer_list<int> tail) {
    if (count < minimum || count < tail.size() + 1) return;
    std::size_t back = tail.size();
    for (int t : tail) {
      if (!is(c, from(back), t)) return;
      --back;
    }
    NLPE_Phoneme* e = from(tail.size() + 1);
    if (plainE(e)) become(c, e, kSchwa);
  };
  // The length test excludes the bare ending as a word. Here the spelling and the sounds must both
  // agree before the schwa is opened.
  if (length >= 5 && endsWith(text, "erne") && count >= 4 && is(c, from(1), kSchwa) && is(c, from(2), kRn) &&
      is(c, from(3), kSchwa)) {
    become(c, from(3), kAe);
  }
  if (length >= 5 && (endsWith(text, "ern") || endsWith(text, "eren")) && count >= 3 && is(c, from(1), kRn) &&
      is(c, from(2), kSchwa)) {
    become(c, from(2), kAe);
  }
  if (length >= 3 && endsWith(text, "er")) reduce(3, {kR});
  if (length >= 4 && endsWith(text, "ers")) reduce(3, {kSh});
  if (length >= 3 && endsWith(text, "en") && BBANSI_stricmp(text.c_str(), "den") != 0 &&
      BBANSI_stricmp(text.c_str(), "men") != 0)
    reduce(2, {kN});
  if (length >= 4 && endsWith(text, "ens")) reduce(4, {kN, kS});
  if (length >= 3 && endsWith(text, "el") && BBANSI_stricmp(text.c_str(), "vel") != 0) reduce(2, {kL});
  if (length >= 4 && endsWith(text, "els")) reduce(3, {kL, kS});
  if (length >= 3 && endsWith(text, "es")) reduce(2, {kS});
  if (length >= 4 && endsWith(text, "ene")) reduce(4, {kN, kSchwa});
  if (length >= 5 && endsWith(text, "enes")) reduce(5, {kN, kSchwa, kS});
}

void initialAspiration(NLPE_Context* c, const std::vector<NLPE_Phoneme*>& ps) {
  if (ps.size() < 2) return;
  const int plosive = which(c, ps[0], {kT, kK, kP, kRt});
  if (plosive < 0) return;
  // A word's first plosive is aspirated before a vowel whether or not that vowel is stressed. One
  // already aspirated is not in the list above and returns early.
  if (vowel(ps[1]) || (attributeOf(ps[1]) & releaseBit(plosive))) become(c, ps[0], aspirated(plosive));
}

void wordPass(NLPE_Context* c, DLSTTS* s) {
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (!w->firstPhoneme) continue;
    std::vector<NLPE_Phoneme*> ps = phonemesOf(w);
    // Comes before stressValues because it goes by the stresses as they arrived. The suffix rules
    // come after it, as they need to know which vowels ended up unstressed.
    aspirateInside(c, s, w, ps);
    const bool spaced = w->wordIn && w->wordIn->text && std::strchr(w->wordIn->text, ' ');
    const bool numberWord = w->text && std::strncmp(w->text, "P#", 2) == 0;
    // Tokens with a space, lexicon keys, function words and nature 53 keep the stresses they came
    // with.
    if (!spaced && !numberWord && FunctionWordNON2(c, w) != 1 && natureOf(w) != 53) stressValues(w, ps);
    // A word's last phoneme is known only from the next word's first.
    if (w->next && w->next->firstPhoneme && w->next->firstPhoneme->previous) {
      suffixRules(c, w, ps);
    }
    initialAspiration(c, ps);
  }
}

// ---- Pass 2: destressing rules over word sequences ----
void rulePass(NLPE_Context* c, DLSTTS* s) {
  char zeroName[2] = "0";
  // The low byte of the code for "0" marks a word to destress in a rule. Without a phoneme list no
  // byte counts as a mark.
  const std::uint16_t zero = c->sti->phonemeList ? getTransCode(zeroName, c->sti->phonemeList) : PHOCODE_ABSENT;
  int pending = 0;
  bool set[kWindow] = {};
  auto clearWindow = [&] { std::fill(set, set + kWindow, false); };
  for (NLPE_Word* w = s->wordHeader->next; w;) {
    int n = 0;
    std::uint8_t bytes[kMaxRuleBytes + 1] = {};
    const std::int32_t entry = FindRules(c->sti, w);
    if (entry >= 0) {
      std::int32_t pairs = 0, alternatives = 0;
      const std::int32_t length =
          getAltTransFromDicoEx(c->sti, entry, 0, &pairs, &alternatives, kMaxRuleBytes, bytes, nullptr);
      int left = 0;
      for (NLPE_Word* x = w; x; x = x->next) ++left;
      // A rule covers only the words left; one of length 0 is no rule.
      n = std::max(0, std::min({static_cast<int>(length), left, kMaxRuleBytes}));
    }
    auto marks = [&](int i) { return zero != PHOCODE_ABSENT && bytes[i] == (zero & 0xFF); };
    // A long rule is applied at once and its words are skipped, so no other rule can start inside
    // it. The inner loop has already moved w on.
    if (n >= 4) {
      for (int i = 0; i < n && w; ++i, w = w->next) {
        if (marks(i)) destressWord(w);
      }
      clearWindow();
      pending = 0;
      continue;
    }
    if (n == 1 && pending == 0) {
      if (marks(0) && !set[0]) destressWord(w);
      w = w->next;
      continue;
    }
    if (n >= 2 || pending > 0) {
      // Shorter rules may overlap, and pending counts the words still covered by the one that
      // opened the window.
      if (pending == 0) pending = n;
      // A true flag spares the word and is not undone by a later rule. With two words of which the
      // first is marked, the flags become false and true: the first is destressed, and after the
      // shift the second is kept.
      for (int i = 0; i < n && i < kWindow; ++i) set[i] = !(!set[i] && marks(i));
      if (!set[0]) destressWord(w);
      std::copy(set + 1, set + kWindow, set);
      set[kWindow - 1] = false;
      --pending;
      w = w->next;
      continue;
    }
    clearWindow();
    w = w->next;
  }
}

// ---- Pass 3: word boundaries ----
void boundaryPass(NLPE_Context* c, DLSTTS* s) {
  for (NLPE_Word* w = s->wordHeader->next; w && w->next; w = w->next) {
    NLPE_Word* next = w->next;
    NLPE_Phoneme* f = next->firstPhoneme;
    NLPE_Phoneme* r = before(s, f);
    // Skips a boundary without phonemes on both sides, and one where r is the very first phoneme
    // of the list.
    if (!f || !r || !before(s, r)) continue;
    const std::string text = w->text ? w->text : "";
    // The ending "s'" is spoken with an extra e and s. When both go in, r moves to the new s, so
    // the rules below see the real end of the word.
    if (text.size() > 2 && endsWith(text, "s'")) {
      if (insertPhoCode_gen(c, s, r, w, code(c, kE)) && r->next != f) {
        NLPE_Phoneme* e = r->next;
        if (insertPhoCode_gen(c, s, e, w, code(c, kS)) && e->next != f) r = e->next;
      }
    }
    // W's last vowel: stressed, and a retroflex before it.
    bool lastStressed = false, retroflexBefore = false;
    // Walks back to the last vowel of the word and stops at the word's start, so a neighbour's
    // vowel is not taken for it.
    for (NLPE_Phoneme* p = r; p && p != s->phonemeHeader && p->word == w; p = p->previous) {
      if (!vowel(p)) continue;
      lastStressed = p->stress != 0;
      retroflexBefore = which(c, before(s, p), {kRt, kRn, kRl, kRd, kRs}) >= 0;
      break;
    }
    bool nextStressed = false;
    for (NLPE_Phoneme* p : phonemesOf(next)) {
      if (!vowel(p)) continue;
      nextStressed = p->stress != 0;
      break;
    }
    // The s is left out because it changes only before an unstressed first vowel. The aspirated t
    // is included because wordPass may already have made one.
    const int dental = which(c, f, {kD, kT, kTh, kL, kN});
    bool deleted = false;
    if (is(c, r, kR)) {
      // After a stressed vowel or a retroflex the r resists merging. Just an s can still absorb
      // it, and not where a retroflex precedes the vowel.
      if (lastStressed || retroflexBefore) {
        if (is(c, f, kS) && !retroflexBefore && !nextStressed) {
          become(c, f, kRs);
          deleted = true;
        }
      } else if (is(c, f, kS) && !nextStressed) {
        become(c, f, kRs);
        deleted = true;
      } else if (dental >= 0) {
        become(c, f, dental == kTh ? kRth : dental + kRetroflex);
        deleted = true;
      }
      // The next word's sound is changed before the r goes, and r must not be used after this.
      if (deleted) Delete_PhoEx(s, r);
    } else if (which(c, r, {kRd, kRt, kRl, kRn, kRth, kRs, kSh}) >= 0) {
      if (is(c, f, kS) && !nextStressed) {
        become(c, f, kRs);
      } else if (dental >= 0) {
        become(c, f, dental == kTh ? kRth : dental + kRetroflex);
      }
    }
    // The deleted flag is tested first because r no longer exists when it is set.
    if (!deleted && is(c, r, kN) && which(c, f, {kG, kK, kKh}) >= 0) become(c, r, kNg);
  }
}

bool functionNature(int n) {
  return among(n, {12, 39, 42, 43, 62}) || within(n, 15, 22) || within(n, 24, 27) || within(n, 34, 37);
}

}  // namespace

int gra_pre_non(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

// The context is tested here since its arena is read before InsertEmphasisGlot gets control.
int gra_post_non(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return c ? InsertEmphasisGlot(c->layerArena, c, s) : 0; }

int phn2_pre_non(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_NON(c, s); }

int ton_pre_non(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_NON(c, s); }

int InitPostPhonetize_NON(NLPE_Context* c) { return InitPostPhonetize_gen(c, kNonSymbols, kNonCodes); }

// Slots not named here stay empty. The same non_free is passed along as the matching release.
int non_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_non;
  hooks[LNG_SLOT_GRA_POST] = gra_post_non;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_non;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_non;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_NON, hooks, non_free);
}

int non_free(NLPE_Context* c) { return LngFree_gen(c); }

// Sorts a word by nature: 0 for content words and a null word, 1 for function words, 2 to 4 for
// three further groups. An emphasis of 0xFF or 1 lifts a function word back to 0, so its stress
// values are worked out in wordPass.
int FunctionWordNON2(NLPE_Context*, NLPE_Word* w) {
  if (!w) return 0;
  const int n = natureOf(w);
  if (n < 12 || n > 94 || among(n, {13, 14, 23, 30, 31, 32, 38, 40, 41, 66, 92, 93, 95}) || within(n, 47, 53) ||
      within(n, 55, 60))
    return 0;
  if (n == 29 || n == 54) return 2;
  if (n == 28 || n == 44 || n == 45) return 3;
  if (n == 33 || n == 46) return 4;
  return emphasisOf(w) == 0xFF || emphasisOf(w) == 1 ? 0 : 1;
}

int PostPhonetize_NON(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !c->sti || !s->wordHeader || !s->phonemeHeader) return 0;
  wordPass(c, s);
  rulePass(c, s);
  boundaryPass(c, s);
  return 1;
}

int Tone_NON(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    const int level = y->stress >= 0 && y->stress <= 6 ? y->stress : 0;
    const int nature = y->word ? natureOf(y->word) : 0;
    NLPE_Phoneme* first = y->firstPhoneme;
    // Raises or lowers just the phonemes of stress 2 in this syllable, in the field alone; the
    // mark in the code stays.
    auto restress = [&](std::int16_t to) {
      NLPE_Phoneme* p = first;
      for (int i = 0; p && i < y->phonemeCount; ++i, p = p->next) {
        if (p->stress == 2) p->stress = to;
      }
    };
    if (breakOf(y) == 5) {
      setSylTone(y, among(nature, {28, 33, 44, 45, 46}) ? 11 : among(nature, {29, 54}) ? 10 : 2);
    } else if (functionNature(nature)) {
      setSylTone(y, stress2tone_table[level]);
      if (level == 5 || level == 6) restress(static_cast<std::int16_t>(level));
    } else if (among(nature, {28, 29, 33, 44, 45, 54})) {
      setSylTone(y, 2);
      phraseOf(y) = 3;
    } else if (level == 2) {
      // Stress 2 has its own fixed tone, and its phonemes go down to 1.
      setSylTone(y, 20);
      restress(1);
    } else {
      setSylTone(y, stress2tone_table[level]);
    }
  }
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    // The accent is chosen by the word of the next syllable, so the last syllable of the list
    // keeps its tone.
    NLPE_Word* next = y->next->word;
    const int fw = FunctionWord(next);
    const bool content = FunctionWord(y->word) == 0;
    const bool question = next && next->text && next->text[0] == '?';
    const int level = y->stress >= 0 && y->stress <= 6 ? y->stress : 0;
    if (y->tone == 2) {
      if (fw == 1 && content) {
        setSylTone(y, 4);
      } else if (fw == 2) {
        setSylTone(y, question ? 14 : 5);
      } else if (fw == 3 || fw == 4) {
        setSylTone(y, 17);
      } else if (fw == 5 && content) {
        setSylTone(y, 2);
      }
    } else if (within(y->tone, 20, 25) && content) {
      if (fw == 1) {
        setSylTone(y, stress2tone_A_HH[level]);
      } else if (fw == 2) {
        setSylTone(y, question ? stress2tone_A_HZH[level] : stress2tone_A_L_L_[level]);
      } else if (fw == 3 || fw == 4) {
        setSylTone(y, stress2tone_A_HP1[level]);
      }
    }
  }
  return 1;
}

}  // namespace speech
