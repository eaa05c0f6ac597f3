// The Spanish post-lexical rules: place assimilation of nasals, laterals and sibilants, the approximants,
// the repair of words that came out of the lexicon with several stresses or none, and the junctions of
// a word with the next (glides, the feminine numerals, unstressed hundreds).
#include <cstring>
#include <initializer_list>

#include "core/support/BBANSI.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/RuleTree.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// Stress is kept twice, in the phoneme's stress field and as this bit in its code. spsStress and
// spsUnstress change both together.
constexpr std::uint16_t kStressMark = 0x2000;

struct Rules {
  NLPE_Context* c;

  std::uint16_t code(int symbol) const { return postPhoCode_gen(c, symbol); }
  // The whole code is compared, high bits included, so a vowel carrying the stress mark does not
  // equal the same symbol without it. The test for PHOCODE_ABSENT keeps a symbol the voice lacks
  // from matching, and a null phoneme matches nothing, so callers may pass a neighbour that isn't
  // there.
  bool is(const NLPE_Phoneme* p, int symbol) const {
    const std::uint16_t k = code(symbol);
    return p && k != PHOCODE_ABSENT && p->code == k;
  }
  bool isAny(const NLPE_Phoneme* p, std::initializer_list<int> symbols) const {
    for (int s : symbols) {
      if (is(p, s)) return true;
    }
    return false;
  }
  void put(NLPE_Phoneme* p, int symbol) const { putPhoCode_gen(c, p, code(symbol)); }
};

bool vowel(const NLPE_Phoneme* p) { return p && p->cls <= 4; }
// Class 5 is neither vowel nor consonant: vowel() stops at 4 and this starts at 6. Null answers
// false in both.
bool consonant(const NLPE_Phoneme* p) { return p && p->cls > 5; }
bool voicedConsonant(const NLPE_Phoneme* p) {
  return consonant(p) && (attributeOf(const_cast<NLPE_Phoneme*>(p)) & 0x02);
}

NLPE_Phoneme* lastPhonemeOf(NLPE_Word* w) {
  // The phoneme list runs on into the next word, so the word's end is found by its count and not
  // by a null link. A chain shorter than the count gives null.
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 1; p && i < w->phonemeCount; ++i) p = p->next;
  return p;
}

// Recodes one phoneme from its neighbours, called left to right, so prev already has its final
// form while n still has its own turn to come. n may belong to the next word; that is how sounds
// assimilate across a word boundary. The header is no sound, so at the start of the list prev is
// null.
void assimilate(const Rules& r, DLSTTS* s, NLPE_Phoneme* p) {
  NLPE_Phoneme* n = p->next;
  NLPE_Phoneme* prev = p->previous != s->phonemeHeader ? p->previous : nullptr;
  const bool nasal = r.isAny(p, {SPS_n, SPS_m});
  if (nasal && r.is(n, SPS_f)) r.put(p, SPS_M);
  if (r.is(p, SPS_n) && r.isAny(n, {SPS_p, SPS_b})) r.put(p, SPS_m);
  // The nasal is tested afresh after each step because the step before may have recoded it. An "n"
  // before "k" becomes N here and so escapes the next block; an "n" before "b" is already "m" and
  // matches nothing below.
  const bool nasal2 = r.isAny(p, {SPS_n, SPS_m});
  if (nasal2 && r.isAny(n, {SPS_k, SPS_g, SPS_x, SPS_W})) r.put(p, SPS_N);
  if (r.isAny(p, {SPS_n, SPS_m})) {
    if (r.isAny(n, {SPS_t, SPS_d})) {
      r.put(p, SPS_nt);
    } else if (r.isAny(n, {SPS_tS, SPS_dZ, SPS_J, SPS_L})) {
      r.put(p, SPS_nc);
    } else if (r.is(n, SPS_jj)) {
      r.put(p, SPS_nc);
      // The following phoneme is changed before its own turn, so the dZ rules at the end of this
      // function decide on that turn whether it stays dZ or goes back to jj.
      r.put(n, SPS_dZ);
    } else if (r.is(n, SPS_T)) {
      r.put(p, SPS_ni);
    }
  }
  if (r.is(p, SPS_l)) {
    if (r.isAny(n, {SPS_t, SPS_d})) {
      r.put(p, SPS_lt);
    } else if (r.isAny(n, {SPS_tS, SPS_dZ, SPS_J, SPS_L})) {
      r.put(p, SPS_lc);
    } else if (r.is(n, SPS_T)) {
      r.put(p, SPS_li);
    }
  }
  if (r.is(p, SPS_s)) {
    if (r.is(n, SPS_rr)) {
      r.put(p, SPS_sr);
    } else if (r.isAny(n, {SPS_d, SPS_D})) {
      r.put(p, SPS_sd);
      // With "s" before "d" both sounds change at once, and the D is then no longer open to the
      // "d" rules on its own turn.
      r.put(n, SPS_D);
    } else if (r.is(n, SPS_t)) {
      r.put(p, SPS_st);
    } else if (voicedConsonant(n) && !r.isAny(n, {SPS_d, SPS_D, SPS_rr})) {
      r.put(p, SPS_z);
    }
  }
  // prev has had its turn: a T that became Z before a voiced consonant no longer counts here.
  if (r.is(p, SPS_t) && r.is(prev, SPS_T)) r.put(p, SPS_ti);
  if (r.is(p, SPS_T) && voicedConsonant(n)) r.put(p, SPS_Z);
  // The rules from here on need a following phoneme, and those below the next return a preceding
  // one too. A "b", "d" or "g" that opens the list therefore keeps its code.
  if (!n) return;
  if (n->cls < 5) {
    if (r.is(p, SPS_Bh)) {
      r.put(p, SPS_B);
    } else if (r.is(p, SPS_Dh)) {
      r.put(p, SPS_D);
    } else if (r.is(p, SPS_Gh)) {
      r.put(p, SPS_G);
    }
  }
  if (!prev) return;
  // prev has already been through the lateral rules, so its assimilated forms must be listed
  // beside the plain "l".
  const bool lateral = r.isAny(prev, {SPS_l, SPS_lt, SPS_lc, SPS_li});
  if ((prev->cls <= 4 || prev->cls == 12) && (n->cls <= 4 || n->cls == 12)) {
    if (r.is(p, SPS_b)) {
      r.put(p, SPS_B);
    } else if (r.is(p, SPS_d)) {
      r.put(p, SPS_D);
    } else if (r.is(p, SPS_g)) {
      r.put(p, SPS_G);
    }
  }
  if (prev->cls <= 4 && n->cls <= 4 && r.is(p, SPS_dZ)) r.put(p, SPS_jj);
  if (prev->cls > 5 && !lateral && prev->cls != 9 && prev->cls != 12 && n->cls < 5 && r.is(p, SPS_dZ)) r.put(p, SPS_jj);
  // "d" stays as it is after a lateral, while "b" and "g" below do change there. After class 9
  // none of the three changes.
  if (prev->cls > 5 && !lateral && prev->cls != 9 && r.is(p, SPS_d)) r.put(p, SPS_D);
  if (prev->cls > 5 && prev->cls != 9) {
    if (r.is(p, SPS_b)) r.put(p, SPS_B);
    if (r.is(p, SPS_g)) r.put(p, SPS_G);
  }
}

bool among(int v, std::initializer_list<int> values) {
  for (int x : values) {
    if (v == x) return true;
  }
  return false;
}

// strchr also finds the zero that ends its string, so without the first test a null character
// would count as accented.
bool accented(char ch) { return ch && std::strchr("\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA", ch) != nullptr; }

// Only the word's last stressed phoneme keeps its stress.
void keepLastStress(NLPE_Word* w, NLPE_Phoneme* last) {
  // Walks backwards, so the first stress met is the one kept, at whatever level it has. With
  // stresses on the second and fifth phonemes, the fifth stays and the second is cleared.
  bool kept = false;
  NLPE_Phoneme* p = last;
  for (int i = 0; p && i < w->phonemeCount; ++i, p = p->previous) {
    if (p->stress == 0) continue;
    if (kept) spsUnstress(p);
    kept = true;
  }
}

// The phoneme (counted from the word's first) whose letter carries the first written accent; -1 when
// none does or the letters can't be aligned.
int accentedPhoneme(NLPE_Context* c, NLPE_Word* w) {
  const int n = w->phonemeCount;
  if (!c->pho || !c->phoTree || n <= 0 || !w->text) return -1;
  // Room for n 16-bit codes and a closing zero; the alignment below takes one 32-bit text position
  // for each code, with one to spare.
  auto* codes = static_cast<std::uint16_t*>(X_FIFO_malloc(c->workArena, static_cast<std::uint32_t>(2 * n + 2)));
  if (!codes) return -1;
  auto* align = static_cast<std::int32_t*>(X_FIFO_malloc(c->workArena, static_cast<std::uint32_t>(4 * (n + 1))));
  int found = -1;
  if (align) {
    const auto pause = static_cast<std::uint8_t>(c->phonemes ? c->phonemes->pauseIndex : 0);
    const std::int32_t count =
        TranscribeAlign(c->workArena, c->pho, w->text, codes, c->phoTree, c->phonetVector, pause, align, n);
    const auto length = static_cast<std::int32_t>(std::strlen(w->text));
    for (std::int32_t j = 0; j < count && j < n; ++j) {
      // align[j] is a position in w->text. It is checked against the text's length before use, and
      // the first accented letter found ends the search.
      if (align[j] >= 0 && align[j] < length && accented(w->text[align[j]])) {
        found = j;
        break;
      }
    }
  }
  X_FIFO_free(c->workArena, codes);
  X_Safe_free(codes);
  return found;
}

// Expects the counts taken after assimilation, with stressed capped at 2, so "more than one" is
// all it knows. Several stresses are cut down or deliberately left; no stress at all leads to the
// spelling rule, which places one by the word's last sound.
void repairStress(const Rules& r, DLSTTS* s, NLPE_Word* w, NLPE_Phoneme* last, int vowels, int stressed) {
  NLPE_Context* c = r.c;
  const NLPE_WordIn* t = w->wordIn;
  const int type = t ? t->type : 0;
  const int nature = natureOf(w);
  if (stressed > 1) {
    // Only words flagged 0x01 without 0x02 are checked against their spelling. A word containing
    // "mente" is passed over and reaches the test below, where it keeps its several stresses
    // unless its type is 8.
    const bool byRule = (w->flags & 0x01) && !(w->flags & 0x02);
    if (byRule && among(type, {1, 3, 8}) && nature != 10 && w->text && !BBANSI_strstr(w->text, "mente")) {
      const int j = accentedPhoneme(c, w);
      NLPE_Phoneme* named = w->firstPhoneme;
      for (int i = 0; named && i < j; ++i) named = named->next;
      // An accent that lands on no vowel can't name the stress: the word would be left without one.
      if (j < 0 || !vowel(named)) {
        keepLastStress(w, last);
        return;
      }
      NLPE_Phoneme* p = w->firstPhoneme;
      for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
        if (!vowel(p)) continue;
        if (i == j) {
          // The accented vowel gains a stress if it had none, and the other vowels lose theirs
          // only at level 1.
          if (p->stress == 0) spsStress(p);
        } else if (p->stress == 1) {
          spsUnstress(p);
        }
      }
      return;
    }
    if (type == 8 || (nature != 10 && (w->flags & 0x02))) keepLastStress(w, last);
    return;
  }
  if (stressed != 0 || vowels == 0) return;
  // Words of these natures and types, words flagged 0x02 and function words may stay without
  // stress.
  if (nature == 53 || nature == 10 || nature == 41 || nature == 23 || among(type, {0, 4, 5, 6, 7, 9, 10, 13}) || !t ||
      !t->text || (w->flags & 0x02) || FunctionWord(w) == 1)
    return;
  const NLPE_Phoneme* after = last->next;
  // assimilate has already run on the last phoneme, so a final "n" or "s" may now be m, M, N or z
  // because of the next word. Those still count as "n" or "s"; otherwise the same word would shift
  // its stress with its neighbour.
  const bool assimilatedN = (r.is(last, SPS_m) && r.isAny(after, {SPS_p, SPS_b, SPS_m})) ||
                            (r.is(last, SPS_M) && r.is(after, SPS_f)) ||
                            (r.is(last, SPS_N) && r.isAny(after, {SPS_k, SPS_g, SPS_x, SPS_W})) ||
                            (r.is(last, SPS_z) && voicedConsonant(after));
  const bool finalStress = consonant(last) &&
                           !r.isAny(last, {SPS_n, SPS_ni, SPS_nt, SPS_nc, SPS_s, SPS_sr, SPS_st, SPS_sd}) &&
                           !assimilatedN;
  // Final stress takes the last vowel, else the one vowel or the second from the end.
  const int wanted = finalStress || vowels == 1 ? 1 : 2;
  // Vowels are counted from the end: "papel" ends in "l", so wanted is 1 and "e" is stressed,
  // while "casa" and "casas" have wanted 2 and stress the first "a".
  int seen = 0;
  NLPE_Phoneme* p = last;
  for (int i = 0; p && i < w->phonemeCount; ++i, p = p->previous) {
    if (vowel(p) && ++seen == wanted) {
      spsStress(p);
      return;
    }
  }
  (void)s;
}

bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Needs w->next, which the loop in PostPhonetize_SPS guarantees. It runs after repairStress
// because it compares codes with their stress mark.
void junction(const Rules& r, DLSTTS* s, NLPE_Word* w) {
  NLPE_Context* c = r.c;
  NLPE_Word* nextWord = w->next;
  NLPE_Phoneme* f = nextWord->firstPhoneme;
  NLPE_Phoneme* last = lastPhonemeOf(w);
  if (!last) return;
  // In a word of one phoneme, last->previous would belong to the word before, so it isn't used.
  NLPE_Phoneme* k = w->phonemeCount > 1 ? last->previous : nullptr;
  // An unstressed "i" or "u" after a consonant of its own syllable turns into a glide before a
  // different unstressed vowel.
  if (consonant(k) && k->syllable == last->syllable) {
    if (r.is(last, SPS_i) && r.isAny(f, {SPS_a, SPS_e, SPS_o, SPS_u})) r.put(last, SPS_j);
    if (r.is(last, SPS_u) && r.isAny(f, {SPS_a, SPS_e, SPS_o, SPS_i})) r.put(last, SPS_w);
  }
  const char* source = w->wordIn ? w->wordIn->text : nullptr;
  const std::uint16_t a = r.code(SPS_a);
  // "veintiún" before a stressed "a": the numeral's final "a" merges into the noun's.
  if (spsEndsInOne(source) && r.is(last, SPS_a) && f && a != PHOCODE_ABSENT && f->code == (a | kStressMark) &&
      w->phonemeCount > 1) {
    Delete_PhoEx(s, last);
    // The deleted phoneme must not be used again, so the word's end is looked up anew for the
    // rules below.
    last = lastPhonemeOf(w);
  }
  NLPE_Word* prev = w->previous != s->wordHeader ? w->previous : nullptr;
  if (last && prev && startsWith(prev->text, "P#NU#HUNORDIF#") && nextWord->text &&
      std::strcmp(nextWord->text, "P#NU#BILLION#THOUSAND") == 0 && spsEndsInOne(w->text) && a != PHOCODE_ABSENT) {
    // With feminine hundreds before and "thousand" after, the numeral takes a feminine ending: its
    // last sound becomes "n" and an unstressed "a" is added. For 221000, sayNumtoPho_sps gives the
    // keys HUNORDIF#2, CHIFF2PS#21 and BILLION#THOUSAND, which fit this test.
    r.put(last, SPS_n);
    std::uint8_t cls = 0, attribute = 0;
    std::int16_t property = 0;
    NLPE_phonemeDefaults(c, static_cast<std::uint8_t>(a & 0xFF), &cls, &attribute, &property);
    Insert_NewPhoEx(c, c->layerArena, s, last, w, a, 0, property, attribute, 0, 0, cls);
  }
  // In 250 the word for 200 is followed by a "P#NU#CHIFF" key and gives up its stress to it.
  if ((startsWith(w->text, "P#NU#HUNORDIF#") || startsWith(w->text, "P#NU#HUNDRED#")) &&
      startsWith(nextWord->text, "P#NU#CHIFF")) {
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      if (p->stress == 1) spsUnstress(p);
    }
  }
}

}  // namespace

void spsStress(NLPE_Phoneme* p) {
  p->stress = 1;
  // The mask clears the top four bits before the mark is set, so 0x1041 becomes 0x2041.
  p->code = static_cast<std::uint16_t>((p->code & 0x0FFF) | kStressMark);
}

void spsUnstress(NLPE_Phoneme* p) {
  p->stress = 0;
  p->code = static_cast<std::uint16_t>(p->code & 0x0FFF);
}

// Takes each word but the last through three steps whose order matters: assimilation of its
// phonemes, then stress repair, which must recognise assimilated endings, then the junction with
// the next word, which needs the stress settled. It returns 1 even when there is nothing to do.
int PostPhonetize_SPS(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  const Rules r{c};
  // The last word is left alone: it has no neighbour to decide its stress or junction.
  for (NLPE_Word* w = s->wordHeader->next; w && w->next; w = w->next) {
    if (!w->firstPhoneme || w->phonemeCount == 0) continue;
    int vowels = 0, stressed = 0;
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      assimilate(r, s, p);
      if (p->cls <= 4) ++vowels;
      // Counting stops at 2, since repairStress only separates none, one and several.
      if (p->stress != 0 && stressed < 2) ++stressed;
    }
    NLPE_Phoneme* last = lastPhonemeOf(w);
    if (last) repairStress(r, s, w, last, vowels, stressed);
    junction(r, s, w);
  }
  return 1;
}

}  // namespace speech
