// The lakh and crore module: the English module's tables, hooks and says routines with its own integer
// reader. Positions below count digits from the units (0) up.
#include "lang/nlpe_eni/nlpe_eni.h"
#include "lang/common/ReaderSlots.h"

#include <cstring>
#include <string>
#include <utility>

#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

namespace {

// Turns a digit string into a run of voice keys, largest group first, and plugs that reader into
// the English module's routines. sayNumtoPho_eni strips leading zeros, reverses the digits into a
// Lakh and speaks the non-zero groups: 1234567 becomes 12 lakh, 34 thousand, 5 hundred, 67.
// Outside cardinal mode, the group with only zeros below it takes the ending form. The functions
// after it mainly forward to English counterparts, with sayNumber_eni handing over sayNum_eni so
// that the money and decimal steps come from here. eni_says_init and eni_init register the readers
// and hooks.
struct Lakh {
  DLSTTS* s;
  NLPE_Context* c;
  std::string r;  // reversed digits
  int mode;

  // Positions past the last digit read as '0', so a short number still fills a pair: 7 gives two(0
  // + 1) = "07".
  char at(std::size_t i) const { return i < r.size() ? r[i] : '0'; }
  std::string two(std::size_t tens) const { return std::string{at(tens), at(tens - 1)}; }
  std::int64_t value(int last, int first) const { return digits(r.c_str(), last, first); }
  // An ordinal reading ends on the group whose lower positions are all zero.
  bool ordinalEnd(int below) const { return mode != NUM_CARDINAL && (below < 0 || value(below, 0) == 0); }
  void key(const std::string& k) const { sayKey_dad(s, c, k); }

  // A two-digit count (1 as "THOUSANDS1") and its scale word.
  void group(int tens, const char* word, const char* ordinal, const char* ordinalTry) const {
    // An empty group says neither count nor scale word. For tens = 4 the count is positions 4 and
    // 3, and scale looks at positions 2 to 0 to see whether anything follows.
    const std::int64_t n = value(tens, tens - 1);
    if (n == 0) return;
    key(n == 1 ? std::string("P#NU#THOUSANDS1") : "P#NU#CHIFF2PL#" + two(static_cast<std::size_t>(tens)));
    scale(tens - 2, word, ordinal, ordinalTry);
  }
  void scale(int below, const char* word, const char* ordinal, const char* ordinalTry) const {
    // The plain word is used while digits remain below or the mode is cardinal. As an ordinal,
    // 200000 ends on the lakh, since positions 4 to 0 are zero, while 200005 says the plain lakh
    // and leaves the ending to the last pair.
    if (!ordinalEnd(below)) {
      key(word);
    } else if (mode == NUM_ORDINAL_SCALE) {
      sayKeyOr_dad(s, c, ordinalTry, ordinal);
    } else {
      key(ordinal);
    }
  }
};

bool inList(const std::uint8_t* list, char ch) {
  // strchr also finds the terminating zero, so without the test on ch a zero character would count
  // as listed.
  return list && ch && std::strchr(reinterpret_cast<const char*>(list), ch) != nullptr;
}

}  // namespace

int sayNumtoPho_eni(DLSTTS* s, NLPE_Context* c, const char* digitText, char next, int mode) {
  if (!s || !c || !digitText) return 0;
  while (*digitText == '0') ++digitText;
  // A number made only of zeros says nothing here, yet still returns 1.
  if (!*digitText) return 1;
  char reversed[13] = {};
  sayNumRevert(digitText, reversed);
  const Lakh n{s, c, reversed, mode};
  static const char* const kCrore = "P#NU#BILLION#MILLION";
  // Thousands of crores. Without hundreds of crores or crores no later group names the crore, so it
  // follows here: fifteen thousand crore, not fifteen thousand.
  if (n.value(11, 10) != 0) {
    const bool bare = n.value(9, 7) == 0;
    n.key(n.value(11, 10) == 1 ? std::string("P#NU#THOUSANDS1") : "P#NU#CHIFF2PL#" + n.two(11));
    if (bare) {
      n.key("P#NU#BILLION#THOUSAND");
      n.scale(6, kCrore, "P#NU#BILLORDI#MILLION", "P#NU#MILLIONORDI");
    } else {
      n.scale(8, "P#NU#BILLION#THOUSAND", "P#NU#BILLORDI#THOUSAND", "P#NU#THOUSANDORDI");
    }
  }
  // Hundreds of crores: the crore word follows at once unless a crores count will say it.
  if (n.at(9) != '0') {
    if (!n.ordinalEnd(8)) {
      n.key(std::string("P#NU#HUNDRED#") + n.at(9));
      // Cardinal 5000000000 has no crores count, so it says 5 hundred and the crore word here;
      // 5120000000 says 5 hundred, then 12 with the crore word in the next block.
      if (n.value(8, 7) == 0) n.key(kCrore);
    } else {
      if (n.at(9) == '1') n.key("P#NU#HUNDRED#ONE");
      creatHunOrdi(c->layerArena, c, s, 0, n.at(9));
      n.key(kCrore);
    }
  }
  // Crores.
  if (const std::int64_t crores = n.value(8, 7); crores != 0) {
    n.key("P#NU#CHIFF2PL#" + n.two(8));
    if (n.ordinalEnd(6)) {
      n.scale(6, kCrore, "P#NU#BILLORDI#MILLION", "P#NU#MILLIONORDI");
    } else if (sayKey_dad(s, c, crores == 1 ? "P#NU#MILLIONS" : "P#NU#MILLIONP") == 0) {
      n.key(kCrore);
    }
  }
  n.group(6, "P#NU#BILLION#LAKH", "P#NU#BILLORDI#LAKH", "P#NU#LAKHORDI");
  n.group(4, "P#NU#BILLION#THOUSAND", "P#NU#BILLORDI#THOUSAND", "P#NU#THOUSANDORDI");
  const bool hundreds = n.at(2) != '0';
  if (hundreds) {
    if (n.ordinalEnd(1)) {
      creatHunOrdi(c->layerArena, c, s, 0, n.at(2));
      return 1;
    }
    n.key(std::string("P#NU#HUNDRED#") + n.at(2));
  }
  // With the last pair zero, the groups above have already said everything, including an ordinal
  // ending.
  if (n.value(1, 0) == 0) return 1;
  const std::string pair = n.two(1);
  if (mode == NUM_CARDINAL) {
    // True when any digit from the hundreds up is non-zero. Under LNG_ID_ENI, 342 before '_' takes
    // P#NU#CHIFF2PS#42 unless natureLists[0] holds '_', while 42 alone takes P#NU#CHIFF2PL#42.
    const bool higher = n.value(11, 2) != 0;
    const char* prefix = "P#NU#CHIFF2PL#";
    if (inList(c->natureLists[0], next)) {
      prefix = "P#NU#CHIFF2PL#";
    } else if (!c->natureLists[2] || (next != '_' && !inList(c->natureLists[2], next))) {
      prefix = higher ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
    } else {
      prefix = higher && c->languageId == static_cast<std::int16_t>(LNG_ID_ENI) ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
    }
    n.key(prefix + pair);
    return 1;
  }
  static const char* const kModeKeys[] = {"P#NU#CHIFF#", "P#NU#CHIFFMP#", "P#NU#CHIFFFP#", "P#NU#CHIFFFR#"};
  // Modes 2 to 5 fall back to the ordinal pair when sayKey_dad returns 0. So 104 in mode 5 tries
  // P#NU#CHIFFFR#04, then P#HR#MS and P#NU#CHIFFORDI#04; 1004 has no hundreds digit and skips
  // P#HR#MS.
  if (mode >= 2 && mode <= 5 && sayKey_dad(s, c, kModeKeys[mode - 2] + pair) != 0) return 1;
  if (hundreds) sayKey_dad(s, c, "P#HR#MS", 41);
  n.key("P#NU#CHIFFORDI#" + pair);
  return 1;
}

// The English readers: under this module's language id their integers are read by sayNumtoPho_eni.
int MoneyInteger_eni(DLSTTS* s, NLPE_Context* c, const NumberItem& item) { return MoneyInteger_eng(s, c, item); }
int DecimalPart_eni(DLSTTS* s, NLPE_Context* c, const NumberItem& item, const std::string& decimals, bool subUnit) {
  return DecimalPart_eng(s, c, item, decimals, subUnit);
}

int sayNum_eni(DLSTTS* s, NLPE_Context* c, NumberItem item) {
  // These two steps replace whatever the caller's item held; its other rules pass through
  // unchanged. The item is taken by value, so the caller's own copy is not altered.
  item.rules.moneyInteger = MoneyInteger_eni;
  item.rules.decimalPart = DecimalPart_eni;
  return sayNum_dad(s, c, std::move(item));
}
int sayNumber_eni(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_eng(s, c, wi, sayNum_eni); }
int sayFraction_eni(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayFraction_eng(s, c, wi); }

// Telephone numbers are read as in the English module.
int sayTeleph_eni(DLSTTS* s, NLPE_Context* c, const char* run) { return sayTeleph_eng(s, c, run); }

int sayTel_eni(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTelWith_dad(s, c, wi, sayTeleph_eni, true); }

// Dates are read as in the English module.
int sayDate_default_eni(DLSTTS* s, NLPE_Context* c, const DateParts& d) {
  return sayDateDefaultWith_dun(s, c, d, sayYear_eng);
}

int sayDate_eni(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayDateWith_eng(s, c, wi, sayDate_default_eni); }

// Times are read as in the English module.
void SayTimeMin_eni(DLSTTS* s, NLPE_Context* c, const TimeParts& t, int hour, int minutes, const std::string& said) {
  SayTimeMin_eng(s, c, t, hour, minutes, said);
}

void SayTimeAfter_eni(DLSTTS* s, NLPE_Context* c, const TimeParts& t) { SayTimeAfter_eng(s, c, t); }

int sayTime_eni(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return sayTimeWith_eng(s, c, wi, SayTimeMin_eni, SayTimeAfter_eni);
}

int eni_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_eni, sayTel_eni, sayDate_eni, sayTime_eni, sayFraction_eni}));
}

int gra_pre_eni(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return gra_pre_eng(c, s, extra); }
int gra_post_eni(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return gra_post_eng(c, s, extra); }
int phn2_pre_eni(NLPE_Context* c, DLSTTS* s, std::intptr_t extra) { return phn2_pre_eng(c, s, extra); }

int eni_init(NLPE_Context* c) {
  // Slots not assigned below stay null. The two tone hooks are the English functions themselves,
  // without wrappers of this module.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_eni;
  hooks[LNG_SLOT_GRA_POST] = gra_post_eni;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_eni;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_eng;
  hooks[LNG_SLOT_TON_POST] = ton_post_eng;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_ENG, hooks, eni_free);
}

int eni_free(NLPE_Context* c) { return eng_free(c); }

}  // namespace speech
