/*
 * Fits Catalan into the generic language pipeline with two passes over the word chain, each run
 * from its own hook. One edits the zero-terminated transcriptions of number words so that "one"
 * and "two" agree with what follows; the other edits phonemes where two words meet. Both look up
 * phoneme codes by CasCode position, so the table built by InitPostPhonetize_CAS has to exist
 * first, and cas_init hands that function to the set-up along with the hooks. The readers are
 * registered apart from these, by cas_says_init.
 */
#include "lang/nlpe_cas/nlpe_cas.h"
#include "lang/common/ReaderSlots.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// CasCode values are positions in this table, so both must keep the same order: entry 2, "@", is
// CAS_schwa.
const char* const kSymbols[CAS_CODES] = {"n", "nn", "@", "r", "l", "L", "J", "t", "f", "s",
                                         "S", "v",  "z", "Z", "b", "d", "g", "B", "D", "G"};

constexpr std::uint8_t kNumberWord = 41;
constexpr std::uint8_t kPhraseEnd = 29;
// This bit lies in the top four that Joint::put carries over to a new symbol; kInactive lies
// outside them.
constexpr std::uint16_t kStressMark = 0x2000;
constexpr std::uint16_t kInactive = 0x400;

std::size_t length(const char* t) { return t ? std::strlen(t) : 0; }
// Reads 0 past the end or for null, so the tests of fixed key positions below work on short keys
// too.
char at(const char* t, std::size_t i) { return i < length(t) ? t[i] : 0; }
bool equals(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// ---- Agreement ----

std::size_t codeCount(const std::uint16_t* t) {
  std::size_t n = 0;
  while (t && t[n]) ++n;
  return n;
}

// The last codes go; a transcription never loses more codes than it holds, nor its only one.
void cut(NLPE_Word* w, std::size_t count) {
  const std::size_t n = codeCount(w->transcription);
  if (n > count) w->transcription[n - count] = 0;
}

// "dues" to "dos": the last three codes become a stressed "o" and "s".
void masculineTwo(NLPE_Context* c, NLPE_Word* w) {
  const std::size_t n = codeCount(w->transcription);
  // Three codes give way to two, so at least one must stand before them. Both new codes are looked
  // up before the first write, so the word changes completely or not at all.
  if (n <= 3 || !c->phonemes || !c->phonemes->names) return;
  char o[] = "o";
  const std::uint16_t codeO = getTransCode(o, c->phonemes->names);
  const std::uint16_t codeS = postPhoCode_gen(c, CAS_s);
  if (codeO == NLPE_CODE_HEADER || codeO == PHOCODE_ABSENT || codeS == PHOCODE_ABSENT) return;
  w->transcription[n - 3] = static_cast<std::uint16_t>(codeO | kStressMark);
  w->transcription[n - 2] = codeS;
  w->transcription[n - 1] = 0;
}

// Gives -1 without a word or token, which equals none of the types tested here.
int tokenType(const NLPE_Word* w) { return w && w->wordIn ? w->wordIn->type : -1; }

// Position 5 is the first letter after the second '#', as the C in "P#CU#COMA".
bool yearKey(const NLPE_Word* w) {
  return w && at(w->text, 0) == 'P' && at(w->text, 1) == '#' && at(w->text, 5) == 'Y';
}

// Fits keys such as "P#NU#CHIFF2PL#21", where P and L stand at positions 11 and 12.
bool pluralNumberKey(NLPE_Word* w) {
  return w && std::strncmp(w->text ? w->text : "", "P#N", 3) == 0 && at(w->text, 11) == 'P' && at(w->text, 12) == 'L' &&
         natureOf(w) == kNumberWord;
}

bool ordinalKey(const char* key) { return length(key) > 10 && at(key, 5) == 'C' && at(key, 10) == 'O'; }

const char* const kEras[] = {"a.C.", "a. de J.C.", "a.J.C.", "d.C.", "d.J.C.", "d. de C.", "d. de J.C."};

// Agreement of w with the following word v. The caller guarantees that the key of w is not empty
// and ends in '1' or '2'. A word that meets none of the conditions keeps its dictionary form.
void beforeWord(NLPE_Context* c, NLPE_Word* w, NLPE_Word* v) {
  const char* key = w->text;
  const char last = key[length(key) - 1];
  if (ordinalKey(key)) return;
  if (last == '1') {
    if (at(key, 2) == 'D' && at(key, 5) == 'D') return;
    bool era = false;
    for (const char* e : kEras) era = era || equals(v->text, e);
    const char* vt = v->text ? v->text : "";
    const bool separator = vt[0] == 'P' && vt[1] == '#' &&
                           ((at(vt, 5) == 'C' && at(vt, 6) == 'O') || (at(vt, 5) == 'P' && at(vt, 6) == 'O')) &&
                           v->next && tokenType(v->next) != 13;
    // These cases come before the gender test because they cut two codes: an era such as "a.C."
    // counts as masculine and would otherwise lose only one.
    if (era || separator) {
      cut(w, 2);
    } else if (yearKey(w->previous) ||
               (pluralNumberKey(w) && pluralNumberKey(v) && w->wordIn && w->wordIn == v->wordIn)) {
      cut(w, 2);
    } else if (tokenType(v) == 5 || getGenderCAS(v->text) == 'm') {
      cut(w, 1);
    }
  } else if (tokenType(w) != 5 && tokenType(v) != 3 && getGenderCAS(v->text) == 'm') {
    masculineTwo(c, w);
  }
}

// The same agreement with no word to agree with: the masculine form is the default, and the early
// returns list the keys and token types that keep their dictionary form.
void atPhraseEnd(NLPE_Context* c, NLPE_Word* w) {
  const char* key = w->text;
  const char last = key[length(key) - 1];
  const int type = tokenType(w);
  // strchr also finds the terminating zero, so a key too short for position 5 has to be ruled out
  // first.
  if (at(key, 5) && std::strchr("THBM", at(key, 5))) return;
  if (last == '1' && (type == 0 || type == 3 || at(key, 3) == 'F')) return;
  if (last == '2' && (type == 0 || type == 5 || at(key, 2) == 'F')) return;
  if (length(key) > 10 && key[5] == 'C' && (key[10] == 'O' || key[10] == '#')) return;
  NLPE_Word* p = w->previous;
  // Inside a type 13 token a word that follows another of the same token changes only after a
  // comma that opens the token, with the word before the comma in a different token.
  if (type == 13 && p && p->wordIn == w->wordIn) {
    NLPE_Word* pp = p->previous;
    if (!equals(p->text, "P#CU#COMA") || !pp || pp->wordIn == w->wordIn) return;
  }
  if (last == '1') {
    cut(w, yearKey(p) ? 2 : 1);
  } else {
    masculineTwo(c, w);
  }
}

// ---- Joints ----

struct Joint {
  NLPE_Context* c;
  // Compares the low byte only, so a stressed phoneme matches its plain symbol. A symbol the voice
  // lacks matches nothing.
  bool is(const NLPE_Phoneme* p, int symbol) const {
    const std::uint16_t k = postPhoCode_gen(c, symbol);
    return p && k != PHOCODE_ABSENT && (p->code & 0xFF) == (k & 0xFF);
  }
  // Replaces the symbol but keeps the top four bits of the old code, and with them the stress
  // mark.
  void put(NLPE_Phoneme* p, int symbol) const {
    putPhoCode_gen(c, p, postPhoCode_gen(c, symbol), static_cast<std::uint16_t>(p->code & 0xF000));
  }
};

// Walks phonemeCount - 1 steps from the first phoneme. The final check gives null if the count
// runs past the word's own phonemes.
NLPE_Phoneme* lastPhonemeOf(NLPE_Word* w) {
  if (!w || w->phonemeCount <= 0) return nullptr;
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 1; p && i < w->phonemeCount; ++i) p = p->next;
  return p && p->word == w ? p : nullptr;
}

// Only the text is lowered, so the tail must be given in lower case.
bool endsWithNoCase(const char* text, const char* tail) {
  const std::size_t n = length(text), k = length(tail);
  if (n < k) return false;
  for (std::size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<unsigned char>(text[n - k + i])) != tail[i]) return false;
  return true;
}

// The token has a hyphen right after the previous word's text.
bool hyphenAfter(const NLPE_Word* prev) {
  const NLPE_WordIn* t = prev->wordIn;
  if (!t || !t->text || !prev->text || !*prev->text) return false;
  // Only the first place where the word occurs in the token counts. For "anar" in "anar-hi" the
  // character after the match is the hyphen; at the end of the token it is the terminator.
  const char* found = strcasestr(t->text, prev->text);
  return found && found[std::strlen(prev->text)] == '-';
}

// Applies the rules between the last phoneme l of prev and the first phoneme f of w. Their order
// matters: l is settled first (dropped, activated or restored), then changed by what follows, then
// merged with f, and only then is f itself weakened.
void joint(const Joint& r, DLSTTS* s, NLPE_Word* prev, NLPE_Word* w) {
  NLPE_Phoneme* f = w->phonemeCount > 0 ? w->firstPhoneme : nullptr;
  NLPE_Phoneme* l = lastPhonemeOf(prev);
  if (!f || !l) return;
  // An inactive final phoneme is removed before class 6 and up and becomes active before the rest.
  // After the removal l is stale and must be fetched again; the word may have none left.
  if (l->code & kInactive) {
    if (f->cls > 5) {
      Delete_PhoEx(s, l);
      l = lastPhonemeOf(prev);
      if (!l) return;
    } else {
      Activate_PhoEx(l);
    }
  }
  // A clitic after a hyphen gives back the final consonant the lexicon drops.
  if (w->wordIn && w->wordIn == prev->wordIn && length(prev->text) >= 3 && hyphenAfter(prev)) {
    // The restored consonant becomes the new l, so the rules below act on it and not on the
    // phoneme before it. If the insertion fails, l stays.
    if (endsWithNoCase(prev->text, "r") && !r.is(l, CAS_r)) {
      if (insertPhoCode_gen(r.c, s, l, prev, postPhoCode_gen(r.c, CAS_r))) l = l->next;
    } else if (endsWithNoCase(prev->text, "nt") && !r.is(l, CAS_t) && f->cls < 6) {
      if (insertPhoCode_gen(r.c, s, l, prev, postPhoCode_gen(r.c, CAS_t))) l = l->next;
    }
  }
  // The count keeps a word that is a lone "s" from being voiced.
  if (r.is(l, CAS_s) && prev->phonemeCount > 1 && (f->cls < 5 || (f->flags & 2))) {
    r.put(l, CAS_z);
  } else if (r.is(l, CAS_l) && (r.is(f, CAS_S) || r.is(f, CAS_Z))) {
    r.put(l, CAS_L);
  } else if (r.is(l, CAS_f) && (f->cls < 5 || r.is(f, CAS_Z))) {
    r.put(l, CAS_v);
  }
  // Two n become one long one, held by the second word. Once l is deleted nothing may use it,
  // hence the return here and in the two merges below.
  if (r.is(f, CAS_n) && r.is(l, CAS_n)) {
    Delete_PhoEx(s, l);
    r.put(f, CAS_nn);
    return;
  }
  // Number words keep both consonants. The test sees l as the voicing above left it, so an "s"
  // that has turned into "z" is compared as "z".
  if (natureOf(prev) != kNumberWord &&
      ((r.is(f, CAS_s) && r.is(l, CAS_s)) || (r.is(f, CAS_z) && (r.is(l, CAS_z) || r.is(l, CAS_Z))) ||
       (r.is(f, CAS_v) && r.is(l, CAS_v)))) {
    Delete_PhoEx(s, l);
    return;
  }
  if (r.is(f, CAS_schwa) && r.is(l, CAS_schwa)) {
    Delete_PhoEx(s, l);
    return;
  }
  // Weakening depends on the phoneme after f, which must belong to the same word; a word of one
  // phoneme is left as it is.
  NLPE_Phoneme* n = f->next && f->next->word == w ? f->next : nullptr;
  if (!n) return;
  // After a phoneme with flag 8, b and g weaken before another such phoneme, r or l, but d not
  // before l. After a consonant without flag 4 only a phoneme with flag 8 will do, and d stays
  // hard after l.
  const bool lVowelish = l->flags & 8;
  const bool lConsonant = l->cls > 5 && !(l->flags & 4);
  if (r.is(f, CAS_b) || r.is(f, CAS_g)) {
    if ((lVowelish && ((n->flags & 8) || r.is(n, CAS_r) || r.is(n, CAS_l))) || (lConsonant && (n->flags & 8)))
      r.put(f, r.is(f, CAS_b) ? CAS_B : CAS_G);
  } else if (r.is(f, CAS_d)) {
    if ((lVowelish && ((n->flags & 8) || r.is(n, CAS_r))) || (lConsonant && !r.is(l, CAS_l) && (n->flags & 8)))
      r.put(f, CAS_D);
  }
}

}  // namespace

int gra_pre_cas(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_cas(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 0;
  // Agreement edits the transcriptions, so it is done before the emphasis step runs on the same
  // words.
  postword_catalan(c, s);
  InsertEmphasisGlot(c->layerArena, c, s);
  return 0;
}

int phn2_pre_cas(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_CAS(c, s); }

int InitPostPhonetize_CAS(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, CAS_CODES); }

int cas_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_cas, sayTel_cas, sayDate_cas, sayTime_cas, sayFraction_cas}));
}

int cas_init(NLPE_Context* c) {
  // Slots not set below stay null. The tone hook is the Spanish one, and the morphology and
  // rewrite hooks are the generic ones.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_cas;
  hooks[LNG_SLOT_GRA_POST] = gra_post_cas;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_cas;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_sps;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_CAS, hooks, cas_free);
}

int cas_free(NLPE_Context* c) { return LngFree_gen(c); }

// Goes by the ending first, "a" or "as", then by an exact, case-sensitive list for feminine words
// that ending misses, such as "pessetes". Null, empty and unknown texts count as masculine.
char getGenderCAS(const char* text) {
  static const char* const kFeminine[] = {
      "mujer",        "mujeres",       "flor",        "flors",      "vez",          "veces",       "rez",
      "reces",        "noche",         "noches",      "hect.",      "hect",         "lb",          "lb.",
      "lbs",          "lbs.",          "ozs",         "ozs.",       "ha.",          "ha",          "mi.",
      "mi",           "in.",           "in",          "oz",         "oz.",          "P#CU#ha.",    "P#CU#ha",
      "P#CU#ha.sing", "P#CU#hasing",   "P#CU#mi.",    "P#CU#mi",    "P#CU#mi.sing", "P#CU#mising", "P#CU#in.",
      "P#CU#in",      "P#CU#in.sing",  "P#CU#insing", "P#CU#oz",    "P#CU#oz.",     "P#CU#ozsing", "P#CU#oz.sing",
      "P#CU#\xA3",    "P#CU#\xA3sing", "P#CU#ptes",   "P#CU#ptes.", "P#CU#ptas.",   "P#CU#pta.",   "hore",
      "hores",        "dones",         "done",        "pessetes",   "pessete"};
  const std::size_t n = length(text);
  if (n == 0) return 'm';
  if (text[0] == '\xA3' || text[n - 1] == 'a' || (n > 1 && text[n - 2] == 'a' && text[n - 1] == 's')) return 'f';
  for (const char* f : kFeminine)
    if (std::strcmp(text, f) == 0) return 'f';
  return 'm';
}

// Picks the number words whose key ends in '1' or '2' and sends each to beforeWord or atPhraseEnd.
// The filter below is what lets both read the key's last character and edit the transcription
// without checks of their own.
int postword_catalan(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    const char* key = w->text;
    const std::size_t n = length(key);
    if (natureOf(w) != kNumberWord || n < 2 || key[0] != 'P' || key[1] != '#' || !w->transcription) continue;
    const char last = key[n - 1];
    // Eleven and twelve end in "1" and "2" but have one form.
    if ((last != '1' && last != '2') || key[n - 2] == '1') continue;
    NLPE_Word* v = w->next;
    const bool phraseEnd = !v || natureOf(v) == kPhraseEnd || natureOf(v) == 44 || natureOf(v) == 45;
    if (!phraseEnd) {
      const bool fraction = at(key, 10) == 'F' && at(key, 11) == 'R';
      // Keys with B, H or M at position 5, keys with "FR" at position 10, and words before a type
      // 3 token keep their form.
      if (!(at(key, 5) && std::strchr("BHM", at(key, 5))) && !fraction && tokenType(v) != 3) beforeWord(c, w, v);
    } else {
      atPhraseEnd(c, w);
    }
  }
  return 0;
}

int PostPhonetize_CAS(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !s->wordHeader->next) return 0;
  const Joint r{c};
  NLPE_Word* prev = s->wordHeader->next;
  // Joints are handled from left to right, so a word of one phoneme enters its right joint as its
  // left joint has changed it.
  for (NLPE_Word* w = prev->next; w; prev = w, w = w->next) joint(r, s, prev, w);
  return 0;
}

}  // namespace speech
