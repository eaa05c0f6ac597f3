/*
 * Plugs the German steps into the shared language engine: ged_init fills a hook table, and the
 * hooks then edit the linked words, phonemes and syllables of one DLSTTS. Pauses are inserted
 * between certain neighbouring words, the phonemes are corrected in three ordered passes, and
 * syllables get tones from their stress, break and following word. The phoneme passes share the
 * code table set up by InitPostPhonetize_GED, where a plosive changes its manner by keeping its
 * place and switching group. Stress is held both in a phoneme's stress field and in its code, and
 * the two are changed together.
 */
#include "lang/nlpe_ged/nlpe_ged.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// Code-table entries: three parallel groups of three plosives (plain, voiced, aspirated) by place.
enum GedCode { kPlain = 0, kVoiced = 3, kAspirated = 6, kGlottal = 9, kEsh = 10, kEss = 11, kGedCodes = 12 };
// The order must follow GedCode, because codes are found as group plus place. For example "d" is
// entry 4, voiced group 3 plus place 1, and its plain partner is entry 0 + 1, "t".
const char* const kGedSymbols[kGedCodes] = {"p", "t", "k", "b", "d", "g", "p_h", "t_h", "k_h", "?", "S", "s"};

// The top four bits of a code carry the stress mark. Setting the primary mark on 0x3012 clears
// them and gives 0x2012.
constexpr std::uint16_t kStressMarks = 0xF000;
constexpr std::uint16_t kPrimaryMark = 0x2000;
constexpr std::uint16_t kSecondaryMark = 0x3000;

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

std::uint16_t code(const NLPE_Context* c, int index) { return postPhoCode_gen(c, index); }

// The place (0-2) of a code in the group starting at the given entry, -1 outside it.
int placeIn(const NLPE_Context* c, std::uint16_t phonemeCode, int group) {
  // Without a full table no place is found, so callers leave the plosive unchanged.
  if (!c->postPhoCodes || c->postPhoCount < kGedCodes) return -1;
  return phocode_match(phonemeCode, c->postPhoCodes + group, c->postPhoCodes + group + 2);
}

bool vowel(const NLPE_Phoneme* p) { return p->cls <= 4; }

NLPE_Phoneme* before(DLSTTS* s, NLPE_Phoneme* p) {
  // The list header is reported as null, so callers never treat it as a phoneme.
  return p && p->previous && p->previous != s->phonemeHeader ? p->previous : nullptr;
}

// The phoneme before p that the aspiration rules look at: a transparent one is stepped over.
NLPE_Phoneme* onsetBefore(DLSTTS* s, NLPE_Phoneme* p) {
  NLPE_Phoneme* y = before(s, p);
  // At most one transparent phoneme is skipped; a second one would be returned as it stands.
  if (y && (attributeOf(y) & 0x08)) y = before(s, y);
  return y;
}

void setStress(NLPE_Phoneme* p, std::int16_t stress, std::uint16_t mark) {
  p->stress = stress;
  p->code = static_cast<std::uint16_t>((p->code & ~kStressMarks) | mark);
}

// Undoes the aspiration that goes with stress: an aspirated plosive before the vowel returns to
// the plain group, so "t_h" at entry 7 has place 1 and becomes "t".
void destress(NLPE_Context* c, DLSTTS* s, NLPE_Phoneme* x) {
  NLPE_Phoneme* y = onsetBefore(s, x);
  if (y && y->cls == 6) {
    const int place = placeIn(c, y->code, kAspirated);
    if (place >= 0) putPhoCode_gen(c, y, code(c, kPlain + place));
  }
  setStress(x, 0, 0);
}

NLPE_Word* insertPause(NLPE_Context* c, NLPE_Word* after, NLPE_WordIn* token) {
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  return Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, token, 0, 0, 44, 0, pause, ",");
}

bool numberKind(const NLPE_WordIn* t) { return t && (t->type == 10 || t->type == 5); }

// ---- Pass 1: glottal stops ----
void glottalStops(NLPE_Context* c, DLSTTS* s) {
  const std::uint16_t glottal = code(c, kGlottal);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (!w->firstPhoneme) continue;
    NLPE_Phoneme* b = before(s, w->firstPhoneme);
    // Tests bits 8 to 10 only, so the stress mark above them has no effect: 0x0312 and 0x2312 both
    // match. Such a phoneme before the word is kept ahead of the listed natures and deleted ahead
    // of others.
    if (b && ((b->code >> 8) & 7) == 3) {
      if (among(natureOf(w), {24, 25, 28, 29, 39, 41, 44, 45, 53, 54})) {
        Activate_PhoEx(b);
        if (NLPE_Phoneme* earlier = before(s, b)) destroy_liaisons(s, earlier);
      } else {
        Delete_PhoEx(s, b);
      }
    }
    NLPE_Phoneme* first = w->firstPhoneme;
    if (!first) continue;
    if (vowel(first) && first->previous) insertPhoCode_gen(c, s, first->previous, w, glottal);
    if (glottal == PHOCODE_ABSENT) continue;
    NLPE_Phoneme* p = w->firstPhoneme->next;
    int index = 1;
    // Looks at the consonants after the word's first phoneme, up to its first vowel, and removes
    // glottal stops there. The index counts only phonemes that stay.
    while (p && index < w->phonemeCount && !vowel(p)) {
      // Read before the deletion, after which p can't be followed.
      NLPE_Phoneme* next = p->next;
      if (p->code == glottal) {
        Delete_PhoEx(s, p);
      } else {
        ++index;
      }
      p = next;
    }
  }
}

// ---- Pass 2: one main stress per word or compound ----
bool functionWord(int nature) {
  return among(nature, {12, 24, 25, 26, 42, 43, 60, 61}) || (nature >= 15 && nature <= 22);
}

void appendPhonemes(NLPE_Word* w, std::vector<NLPE_Phoneme*>* span) {
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) span->push_back(p);
}

// Stresses the word's first eligible vowel and aspirates a plain plosive before it.
void defaultStress(NLPE_Context* c, DLSTTS* s, NLPE_Word* w) {
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
    if (!vowel(p) || (attributeOf(p) & 0x10)) continue;
    setStress(p, 1, kPrimaryMark);
    NLPE_Phoneme* y = onsetBefore(s, p);
    // The plosive must belong to this word, so the final consonant of the word before is never
    // aspirated.
    if (!y || y->cls != 8 || y->word != w) return;
    const NLPE_Phoneme* z = before(s, y);
    // A plosive after "S" or "s" stays plain, as the "t" in German "Stein" does.
    if (z && (z->code == code(c, kEsh) || z->code == code(c, kEss))) return;
    const int place = placeIn(c, y->code, kPlain);
    if (place >= 0) putPhoCode_gen(c, y, code(c, kAspirated + place));
    return;
  }
}

void destressBetween(NLPE_Context* c, DLSTTS* s, const std::vector<NLPE_Phoneme*>& span, std::size_t from,
                     std::size_t to) {
  // The range includes from but not to, so callers can keep the stress at its far end.
  for (std::size_t i = from; i < to; ++i) {
    if (span[i]->stress != 0) destress(c, s, span[i]);
  }
}

void wordStress(NLPE_Context* c, DLSTTS* s) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (functionWord(natureOf(w))) continue;
    std::vector<NLPE_Phoneme*> span;
    appendPhonemes(w, &span);
    NLPE_Word* current = w;
    if (natureOf(w) != 53 && w->wordIn && w->wordIn->type == 1 && w->wordIn->text) {
      const char* text = w->wordIn->text;
      const auto length = static_cast<std::int32_t>(std::strlen(text));
      // Value is used as an offset into the token text. In "Ost-West" a first word with value 3
      // meets the hyphen, so the next word of the same token joins the span and both share one
      // main stress.
      while (current->value >= 0 && current->value < length && text[current->value] == '-' && current->next &&
             natureOf(current->next) != 53 && current->next->wordIn == current->wordIn) {
        current = current->next;
        appendPhonemes(current, &span);
      }
    }
    std::size_t first = kNone, last = kNone, p1 = kNone, p1b = kNone, s1 = kNone, s2 = kNone;
    for (std::size_t i = 0; i < span.size(); ++i) {
      const std::int16_t stress = span[i]->stress;
      if (stress == 0) continue;
      if (first == kNone) first = i;
      last = i;
      // p1 keeps the first primary stress and p1b the latest one after it; s1 and s2 do the same
      // for secondary stress.
      if (stress == 1) (p1 == kNone ? p1 : p1b) = i;
      if (stress == 2) (s1 == kNone ? s1 : s2) = i;
    }
    if (natureOf(w) == 53) {
      // For nature 53 only the last primary stress survives from p1 onwards: 1, 0, 1, 1 becomes 0,
      // 0, 0, 1.
      if (p1 != kNone && p1b != kNone) destressBetween(c, s, span, p1, p1b);
    } else if (p1 != kNone) {
      if (p1b != kNone || s2 != kNone) {
        // Only the outermost stresses are kept, then made a primary and secondary pair unless they
        // already are one. 1, 0, 2, 1 becomes 1, 0, 0, 2, while 2, 1, 1 becomes 2, 0, 1.
        destressBetween(c, s, span, first + 1, last);
        const int a = span[first]->stress, b = span[last]->stress;
        if (!((a == 1 && b == 2) || (a == 2 && b == 1))) {
          setStress(span[first], 1, kPrimaryMark);
          setStress(span[last], 2, kSecondaryMark);
        }
      }
    } else if (s1 != kNone) {
      // With no primary, the first secondary is promoted and the last one stays: 2, 0, 2, 2
      // becomes 1, 0, 0, 2.
      setStress(span[s1], 1, kPrimaryMark);
      if (s2 != kNone) destressBetween(c, s, span, s1 + 1, s2);
    } else {
      // In a compound with no stress at all, current is the last joined word, so that is where the
      // stress goes.
      defaultStress(c, s, current);
    }
    // Skips the joined words, which would otherwise each be given a main stress of their own.
    w = current;
  }
}

// ---- Pass 3: final devoicing ----
void finalDevoicing(NLPE_Context* c, DLSTTS* s) {
  // The loop stops before the list's last phoneme, which has no following syllable to compare
  // with.
  for (NLPE_Phoneme* x = s->phonemeHeader->next; x && x->next; x = x->next) {
    if (!(attributeOf(x) & 0x04) || x->syllable == x->next->syllable) continue;
    const int place = placeIn(c, x->code, kVoiced);
    if (place >= 0) putPhoCode_gen(c, x, code(c, kPlain + place));
  }
}

}  // namespace

int gra_pre_ged(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_ged(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // This call reads the context itself, hence the check here; InsertPauseEx_German makes its own.
  if (c && s) InsertEmphasisGlot(c->layerArena, c, s);
  return InsertPauseEx_German(c, s);
}

int phn2_pre_ged(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_GED(c, s); }

int ton_pre_ged(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_GED(c, s); }

int InitPostPhonetize_GED(NLPE_Context* c) { return InitPostPhonetize_gen(c, kGedSymbols, kGedCodes); }

int ged_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_ged;
  hooks[LNG_SLOT_GRA_POST] = gra_post_ged;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_ged;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_ged;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_GED, hooks, ged_free);
}

int ged_free(NLPE_Context* c) { return LngFree_gen(c); }

int InsertPauseEx_German(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  // The walk ends at the first word without a token, so words after it get no pauses.
  for (NLPE_Word* w = s->wordHeader->next; w && w->wordIn; w = w->next) {
    NLPE_Word* v = w->previous;
    if (!v || v == s->wordHeader) continue;
    NLPE_WordIn* t = w->wordIn;
    const NLPE_WordIn* tokenBefore = t->previous && t->previous != s->wordInHeader ? t->previous : nullptr;
    // Applies only where a new token starts, and not when the word before has nature 33, 44 or 45.
    if (t != v->wordIn && numberKind(t) && numberKind(tokenBefore) && !among(natureOf(v), {33, 44, 45})) {
      insertPause(c, v, t);
    }
    if (t->type == 5 && natureOf(w) == 15 && natureOf(v) == 15) {
      insertPause(c, v, t);
    } else if (natureOf(w) == 53 && natureOf(v) == 53) {
      // The pause goes in behind w, so the walk doesn't visit it and the next word still sees w as
      // its neighbour. Three nature 53 words in a row get two pauses.
      insertPause(c, v, t);
    }
  }
  return 1;
}

int PostPhonetize_GED(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !s->phonemeHeader) return 1;
  glottalStops(c, s);
  wordStress(c, s);
  // Devoicing comes last, so a plosive it makes plain can no longer be aspirated by the stress
  // pass.
  finalDevoicing(c, s);
  return 1;
}

namespace {

// The tone a syllable takes from the German tone tables, by its stress level, its break and the word
// after it; -1 leaves the last syllable's tone as it is.
int tone_ged(NLPE_Syllable* y) {
  const int level = y->stress >= 0 && y->stress <= 6 ? y->stress : 0;
  NLPE_Word* own = y->word;
  if (breakOf(y) == 5) return own && among(natureOf(own), {29, 54}) ? 10 : 11;
  if (!y->next) return -1;
  // Inside a word the next syllable's word is the word itself, so the tests below then look at its
  // own nature.
  NLPE_Word* next = y->next->word;
  const int nature = next ? natureOf(next) : 0;
  if (among(nature, {28, 33, 44, 45, 46})) return stress2tone_A_HP1[level];
  if (among(nature, {29, 54})) {
    return next->text && next->text[0] == '?' ? stress2tone_A_HZH[level] : stress2tone_A_L_L_[level];
  }
  // Comparing the words limits the phrase accent to a word's last syllable. The punctuation rows
  // above take precedence over it.
  if (own && phraseBreakOf(own) == 1 && next != own) return stress2tone_A_HH[level];
  return stress2tone_table[level];
}

}  // namespace

int Tone_GED(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  ChinkChunk(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    if (const int tone = tone_ged(y); tone >= 0) setSylTone(y, tone);
  }
  return 1;
}

}  // namespace speech
