// Numerals that agree with what follows them: "uno" shortened before a masculine noun and turned to
// "una" before a feminine one, ordinals shortened ("primer", "tercer") or made feminine.
#include <cstdlib>
#include <cstring>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

// Transcriptions are 16-bit codes closed by a zero. A null transcription counts as empty.
std::size_t spsCodeCount(const std::uint16_t* t) {
  std::size_t n = 0;
  while (t && t[n]) ++n;
  return n;
}

// Shortens the word in place by moving the closing zero one code forward, which turns "uno" into
// "un". An empty transcription is left as it is.
void spsDropLastCode(NLPE_Word* w) {
  const std::size_t n = spsCodeCount(w->transcription);
  if (n) w->transcription[n - 1] = 0;
}

namespace {

std::size_t length(const char* t) { return t ? std::strlen(t) : 0; }

char lastOf(const char* t) {
  const std::size_t n = length(t);
  return n ? t[n - 1] : 0;
}

// strchr would find the closing zero of the set, so an empty text, whose last character is given
// as 0, has to be refused first.
bool in(char ch, const char* set) { return ch && std::strchr(set, ch) != nullptr; }

bool equals(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// Twelve and below, and the round tens, hundred and thousand, have forms of their own.
bool qualifies(long n) {
  // The value comes from atol, so a text without leading digits arrives as 0 and qualifies.
  return n < 13 || n == 20 || n == 30 || n == 40 || n == 50 || n == 60 || n == 70 || n == 80 || n == 90 || n == 100 ||
         n == 1000;
}

// "1er", "3er", "1.er", "3.er".
bool shortOrdinal(const char* t) {
  const std::size_t n = length(t);
  if (n == 3) return (t[0] == '1' || t[0] == '3') && t[1] == 'e' && t[2] == 'r';
  if (n == 4) return (t[0] == '1' || t[0] == '3') && t[1] == '.' && t[2] == 'e' && t[3] == 'r';
  return false;
}

constexpr auto codeCount = spsCodeCount;
constexpr auto drop = spsDropLastCode;

void codeToA(NLPE_Context* c, NLPE_Word* w, std::size_t fromEnd) {
  const std::size_t n = codeCount(w->transcription);
  // Counts from the end: 2 reaches the "o" of an ending "-os", 1 the last code. A transcription
  // that is too short is left alone.
  if (n >= fromEnd) putTransCode_gen(&w->transcription[n - fromEnd], postPhoCode_gen(c, SPS_a));
}

const char* const kEras[] = {"a.C.", "a. de J.C.", "a.J.C.", "d.C.", "d.J.C.", "d. de C.", "d. de J.C."};

// The cases run from special to general and the first that fits ends the function: ordinals with a
// form of their own, other ordinals ending in one, "1er" and "3er", then cardinals ending in one.
// t is the text as written, wt the lexicon key that was said. Type 9 skips the ordinal cases, so
// an amount can only reach the last one.
void agree(NLPE_Context* c, NLPE_Word* w, NLPE_Word* v, const char* t) {
  const char* wt = w->text;
  const char* vt = v->text ? v->text : "";
  const int type = w->wordIn->type;
  const char end = lastOf(t);
  const long value = std::atol(t);
  const bool plural = lastOf(vt) == 's';
  const bool plainNext = vt[0] != 'P' && !(vt[0] && vt[1] == '#');
  const bool oneLast = spsEndsInOne(wt) || length(wt) == 1;
  if (in(end, "o\xBA\xB0") && qualifies(value) && type != 9 && plainNext) {
    if (plural) return;
    // One code off makes the ordinal singular. A key ending in 01 or 03 loses a second one, giving
    // "primer" or "tercer", except before "de": "1o piso" loses two codes, "1o de" one, and "2o
    // piso" one.
    drop(w);
    const std::size_t n = length(wt);
    if (n >= 2 && (wt[n - 1] == '1' || wt[n - 1] == '3') && wt[n - 2] == '0' && !equals(vt, "de")) drop(w);
    return;
  }
  if (in(end, "a\xAA") && qualifies(value) && type != 9 && plainNext) {
    if (plural) {
      // Before a plural the ending keeps its last code and only the vowel ahead of it changes.
      // Before a singular the last code goes first, and the vowel it uncovers becomes "a".
      codeToA(c, w, 2);
    } else {
      drop(w);
      codeToA(c, w, 1);
    }
    return;
  }
  if (in(end,
         "o\xBA"
         "a\xAA\xB0") &&
      oneLast && type != 9 && !std::strchr(t, ' ')) {
    if (getGenderSPS(vt) == 'm') drop(w);
    return;
  }
  if (shortOrdinal(t) && type != 9) {
    if (!plural) {
      drop(w);
      drop(w);
    }
    return;
  }
  // From here on only numerals ending in one, but not in eleven, are left. The returns that follow
  // pick out neighbours that are not a counted noun, such as a decimal sign, a function word, an
  // era or another number, before which "uno" stays whole.
  if (!oneLast) return;
  const int vType = v->wordIn ? v->wordIn->type : 0;
  if (vType == 7 || vType == 11 || vType == 3) return;
  if (vType == 9 && (equals(vt, "P#NU#COMA") || equals(vt, "P#NU#POINT"))) return;
  if (FunctionWord(v) == 1) return;
  for (const char* era : kEras) {
    if (equals(vt, era)) return;
  }
  if (natureOf(v) == 41 && type != 9 && type != 13) return;
  if (equals(vt, "de") && in(end,
                             "o\xBA"
                             "a\xAA\xB0"))
    return;
  // getGenderSPS answers only 'f' or 'm', so one of the two changes is made: "21 casas" ends in
  // "una", "21 libros" in "un".
  const char g = getGenderSPS(vt);
  if (g == 'f') {
    codeToA(c, w, 1);
  } else if (g == 'm') {
    drop(w);
  }
}

// The numeral at the end of a phrase: only ordinals short enough to be a word of their own change.
void agreeAlone(NLPE_Word* w, const char* t) {
  const std::size_t n = length(t);
  const long value = std::atol(t);
  // The length limits below count the ordinal sign too: "12o" has three characters and passes, as
  // do "100o" with four and "1000o" with five. "21o" is not small and stays as it is.
  const bool small = value < 13 || (value % 10 == 0 && value < 100);
  if (in(lastOf(t),
         "o\xBA\xB0"
         "a\xAA") &&
      ((small && n < 4) || (value == 100 && n < 5) || (value == 1000 && n < 6))) {
    drop(w);
  } else if (shortOrdinal(t)) {
    drop(w);
    drop(w);
  }
}

}  // namespace

bool spsEndsInOne(const char* text) {
  // "21" and "01" qualify, "11" does not, and neither does a lone "1".
  const std::size_t n = length(text);
  return n > 1 && text[n - 1] == '1' && text[n - 2] != '1';
}

// Visits the words said for numbers and changes only their transcription. The key in w->text
// stays, and the agreement tests, here and in PostPhonetize_SPS, depend on it.
int postword_spanish(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (natureOf(w) != 41 || !w->wordIn || !w->wordIn->text || !w->transcription) continue;
    const int type = w->wordIn->type;
    const char* wt = w->text;
    // Character 5 is the first after "P#NU#". Keys going on with H, B or M, such as HUNDRED,
    // BILLION and MILLION, are not numerals that can end in one. The length test makes that
    // character exist.
    if (type == 4 || type == 5 || !wt || wt[0] != 'P' || wt[1] != '#' || length(wt) < 6 || in(wt[5], "HBM")) continue;
    NLPE_Word* v = w->next;
    // A next word of one of these three natures counts as no neighbour, just like the end of the
    // list.
    if (v && natureOf(v) != 29 && natureOf(v) != 44 && natureOf(v) != 45) {
      agree(c, w, v, w->wordIn->text);
    } else {
      agreeAlone(w, w->wordIn->text);
    }
  }
  return 0;
}

char getGenderSPS(const char* text) {
  static const char* const kFeminine[] = {
      "mujer",        "mujeres",      "flor",        "flores",  "vez",          "veces",       "rez",
      "reces",        "noche",        "noches",      "hect.",   "hect",         "lb",          "lb.",
      "lbs",          "lbs.",         "ozs",         "ozs.",    "ha.",          "ha",          "mi.",
      "mi",           "in.",          "in",          "oz",      "oz.",          "P#CU#ha.",    "P#CU#ha",
      "P#CU#ha.sing", "P#CU#hasing",  "P#CU#mi.",    "P#CU#mi", "P#CU#mi.sing", "P#CU#mising", "P#CU#in.",
      "P#CU#in",      "P#CU#in.sing", "P#CU#insing", "P#CU#oz", "P#CU#oz.",     "P#CU#ozsing", "P#CU#oz.sing",
      "P#CU#\xA3",    "P#CU#\xA3sing"};
  // The spelling is tried first and the list catches feminine words and unit keys that don't end
  // in "-a" or "-as". The match is exact, case included, and what is left over is masculine, an
  // empty text too.
  const std::size_t n = length(text);
  if (n == 0) return 'm';
  if (text[0] == '\xA3' || text[n - 1] == 'a' || (n > 1 && text[n - 2] == 'a' && text[n - 1] == 's')) return 'f';
  for (const char* f : kFeminine) {
    if (std::strcmp(text, f) == 0) return 'f';
  }
  return 'm';
}

}  // namespace speech
