/*
 * Plugs Czech into the generic language engine by handing it a symbol table, a set of stage hooks
 * and the token readers. czc_init registers the hooks and the routine that resolves the symbols to
 * the voice's codes, while czc_says_init registers the readers separately. The hooks are thin
 * adapters over the real passes, and the gender test sorts counted nouns by comparing them with
 * fixed lists.
 */
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/common/ReaderSlots.h"

#include <cctype>
#include <cstring>

#include "core/support/BBANSI.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// The order must match the CZC_ indexes in the header. Each of the first eleven symbols has its
// voiceless partner eleven places later, "b" at 0 and "p" at 11, and the devoicing pass relies on
// that distance.
const char* const kSymbols[CZC_CODES] = {"b", "g", "v", "d",  "z", "H",  "d'", "Z",  "dz", "dZ", "R",  "p", "k",  "f",
                                         "t", "s", "x", "t'", "S", "ts", "tS", "r'", "?",  "a",  "a:", "i", "i:", "e:"};

// Counters whose number words take the masculine form.
const char* const kMasculine[] = {
    "mili\xF3n",
    "mili\xF3ny",
    "mili\xF3n\xF9",
    "mil",
    "mil.",
    "l",
    "l.",
    "g",
    "g.",
    "kwh",
    "km",
    "m",
    "m.",
    "cm",
    "mm",
    "kg",
    "cm2",
    "cm3",
    "mm2",
    "mm3",
    "km2",
    "m3",
    "m2",
    "ccm",
    "$",
    "dolar",
    "dolary",
    "dolar\xF9",
    "pln",
    "zlot\xFD",
    ("zlot\xFD"
     "ch"),  // split so that the escape ends before "ch"
    "zlot\xE9",
    "huf",
    "forint",
    "forinty",
    "forint\xF9",
    "jpy",
    "jen",
    "jeny",
    "jen\xF9",
};

// The area and volume units also come with a superscript digit.
const char* const kSuperscriptStems[] = {"cm", "mm", "km", "m"};

// Compared as the code page's letters compare: ASCII and the accented capitals of Windows-1250 folded.
bool sameNoCase(const char* a, const char* b) {
  // Bytes are compared unsigned, since a negative char would be invalid for tolower and miss the
  // ranges below. 0xDD folds to 0xFD, so a capital accented ending still matches the list.
  for (;; ++a, ++b) {
    auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
    if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
    // Windows-1250 capitals C0-DE (but D7) sit 0x20 below their small letters, as do 8A, 8C-8F.
    if ((x >= 0xC0 && x <= 0xDE && x != 0xD7) || x == 0x8A || (x >= 0x8C && x <= 0x8F))
      x = static_cast<unsigned char>(x + (x >= 0xC0 ? 0x20 : 0x10));
    if ((y >= 0xC0 && y <= 0xDE && y != 0xD7) || y == 0x8A || (y >= 0x8C && y <= 0x8F))
      y = static_cast<unsigned char>(y + (y >= 0xC0 ? 0x20 : 0x10));
    if (x != y) return false;
    // Equal bytes that are zero end both strings together; a mere prefix has already failed the
    // test above.
    if (!x) return true;
  }
}

}  // namespace

char getGenderCZC(const char* text) {
  if (!text || !*text) return 'f';
  for (const char* m : kMasculine)
    if (sameNoCase(text, m)) return 'm';
  const std::size_t n = std::strlen(text);
  const auto last = static_cast<unsigned char>(text[n - 1]);
  // The last byte is cut off and the rest compared, so "cm" plus 0xB2 is tested as "cm".
  if (last == 0xB2 || last == 0xB3) {
    const std::string stem(text, n - 1);
    for (const char* s : kSuperscriptStems)
      if (sameNoCase(stem.c_str(), s)) return 'm';
  }
  // The length test also keeps strchr from being given the terminator, which it would find.
  if (n == 2 && static_cast<unsigned char>(text[0]) == 0xB0 && std::strchr("cfkCFK", text[1])) return 'm';
  return 'f';
}

int InitPostPhonetize_CZC(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, CZC_CODES); }

// The adapters give every pass the hook signature and drop the extra argument; this one also swaps
// the order of the two pointers.
int gra_pre_czc(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }
int phn2_pre_czc(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_CZC(c, s); }
int ton_pre_czc(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_CZC(c, s); }
int ton_post_czc(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneEmph_CZC(c, s); }

int czc_says_init(NLPE_Context* c) {
  // The readers are told apart by position alone and share one signature, so the compiler would
  // not notice two of them exchanged.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_czc, sayTel_czc, sayDate_czc, sayTime_czc, sayFraction_czc}));
}

int czc_init(NLPE_Context* c) {
  // Slots not assigned below stay null.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_czc;
  hooks[LNG_SLOT_GRA_POST] = gra_post_gen;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_czc;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_czc;
  hooks[LNG_SLOT_TON_POST] = ton_post_czc;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_CZC, hooks, czc_free);
}

int czc_free(NLPE_Context* c) { return LngFree_gen(c); }

}  // namespace speech
