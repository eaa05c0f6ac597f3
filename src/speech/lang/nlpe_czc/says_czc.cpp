// The Czech readers of numbers, money, units, fractions, telephone numbers and times. Every step says a
// dictionary key; a key the voice lacks makes no word. A counted noun takes the form of its count: "sing"
// for one, "two" for two to four, the plain key otherwise.
#include <cstring>
#include <string>
#include <tuple>

#include "lang/common/AmountReader.h"
#include "lang/common/ClockReader.h"
#include "lang/common/Frames.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/OrdinalSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

bool singleDigit(const std::string& digits, char low, char high) {
  return digits.size() == 1 && digits[0] >= low && digits[0] <= high;
}

}  // namespace

int sayNumtoPho_czc(NLPE_Context* c, DLSTTS* s, const std::string& digitText, char g, int mode, int tokenType) {
  if (!c || !s) return 0;
  const lang::NumberDigits d(digitText);
  if (d.empty()) return 0;
  const auto zero = [&](std::size_t from, std::size_t to) { return d.zero(from, to); };
  const auto pairOf = [&](std::size_t low) { return std::string{d(low + 1), d(low)}; };
  const auto valueOf = [&](std::size_t low) { return (d(low + 1) - '0') * 10 + (d(low) - '0'); };
  Teller say1{c, s};
  // Billions (feminine, their pair in its plural form) and millions (masculine).
  const std::tuple<std::size_t, const char*, ScaleKeys> scales[2] = {{9, "P#NU#CHIFF2PL#", ScaleKeys("BILLION")},
                                                                     {6, "P#NU#CHIFF2P#", ScaleKeys("MILLION")}};
  for (const auto& [low, pairKey, keys] : scales) {
    if (zero(low, low + 2)) continue;
    const char h = d(low + 2);
    const int pair = valueOf(low);
    if (h != '0') say1(std::string("P#NU#HUNDRED#") + h);
    if (pair != 0) say1(pairKey + pairOf(low));
    if (mode != 0 && zero(0, low - 1)) {
      sayOrdinalScale(say1, mode, keys);
    } else if (h != '0' || pair < 1 || pair > 4) {
      say1(keys.plural);
    } else {
      say1(pair == 1 ? keys.plain : keys.singular);
    }
  }
  if (!zero(3, 5)) {
    const char h = d(5);
    const int pair = valueOf(3);
    if (h != '0') say1(std::string("P#NU#HUNDRED#") + h);
    if (pair > 1) say1("P#NU#CHIFF2P#" + pairOf(3));
    if (pair == 1 && h != '0') say1("P#NU#THOUSANDS1");
    if (mode != 0 && zero(0, 2)) {
      sayOrdinalScale(say1, mode, ScaleKeys("THOUSAND"));
    } else {
      say1(pair >= 2 && pair <= 4 ? "P#NU#THOUSANDS" : "P#NU#BILLION#THOUSAND");
    }
  }
  return sayLastThree(say1, d, mode, [&](const std::string& tu) {
    if (inList(c->natureLists[0], g)) {
      say1((g == 'm' ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#") + tu);
    } else if (g == '_' || inList(c->natureLists[2], g)) {
      say1("P#NU#CHIFF2PL#" + tu);
    } else if (g == 'm' || tokenType == 5) {
      say1("P#NU#CHIFF2P#" + tu);
    } else {
      say1((zero(2, 11) ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2PS#") + tu);
    }
  });
}

namespace {

// A number token as the steps of the number reader take it.
struct Amount {
  NLPE_Context* c;
  DLSTTS* s;
  NLPE_WordIn* wi;
  Piece currency, unit, second;
  std::string whole, fraction;  // digits only
  char separator = 0;
  char gender = 'f';
  int mode = 0;
  std::int64_t count = 0;
  bool few = false;  // the integer is a single 2, 3 or 4
  bool hasFraction = false;
};

// The integer part; its leading zeros are spelt.
void NumberInteger_czc(const Amount& a) {
  NLPE_Context* c = a.c;
  DLSTTS* s = a.s;
  if (a.whole == "0" && !a.fraction.empty()) {
    say(c, s, "P#NU#ZERODEC", kNumberWord);
    return;
  }
  std::size_t z = 0;
  for (; z < a.whole.size() && a.whole[z] == '0'; ++z) lang::spellZero(c, s);
  sayNumtoPho_czc(c, s, a.whole.substr(z), a.gender, a.mode, a.wi->type);
}

// The money after its integer part.
void MoneyInteger_czc(const Amount& a) {
  NLPE_Context* c = a.c;
  DLSTTS* s = a.s;
  const std::string& whole = a.whole;
  if ((a.second.present || roundMillions(whole)) && !a.hasFraction) {
    if (a.second.present) {
      const std::string word = lower(c, a.second.text);
      std::string key = "P#CU#" + word;
      if (lang::among(word, {"mil", "mld", "mld.", "mil."}) && whole.size() == 1)
        key += a.count == 1 ? "sing" : a.few ? "two" : "";
      say(c, s, key);
    }
    say(c, s, "P#CU#de");
  }
  const std::string key = "P#CU#" + lang::currencyWord(c, a.currency.text, false);
  if (!a.second.present && a.few) {
    say(c, s, key + "two");
  } else {
    saySingular(c, s, key, a.count == 1 && !a.second.present);
  }
}

// A unit after a whole number.
void UnitInteger_czc(const Amount& a) {
  const std::string key = "P#CU#" + lower(a.c, a.unit.text);
  if (a.few) {
    say(a.c, a.s, key + "two");
  } else {
    saySingular(a.c, a.s, key, a.count == 1 && !a.second.present);
  }
}

// Between the integer and the decimals: the cents' comma, or the separator's word, which agrees with
// the integer.
void SignDecimal_czc(Amount& a, bool money) {
  NLPE_Context* c = a.c;
  DLSTTS* s = a.s;
  if (money) {
    say(c, s, "P#CU#COMA", kSeparatorWord);
    if (a.fraction.size() == 1) a.fraction += "0";
  } else if (a.separator == ',') {
    const char* key = a.whole.empty()  ? "P#NU#COMA"
                      : a.whole == "1" ? "P#NU#COMA1"
                      : a.few          ? "P#NU#COMAS"
                                       : "P#NU#COMAP";
    if (!say(c, s, key, kSeparatorWord)) say(c, s, "P#DECIMAL", kSeparatorWord);
  } else if (a.separator == '.') {
    if (!say(c, s, "P#NU#POINT", kNumberWord)) say(c, s, "P#DECIMAL", kSeparatorWord);
  } else if (a.separator) {
    say(c, s, "P#DECIMAL", kSeparatorWord);
  }
}

// The sub-unit after the decimals of an amount.
void MoneyDecimalPart_czc(const Amount& a) {
  NLPE_Context* c = a.c;
  DLSTTS* s = a.s;
  if (a.second.present) {
    say(c, s, "P#CU#" + lower(c, a.second.text));
    say(c, s, "P#CU#" + lang::currencyWord(c, a.currency.text, false));
    return;
  }
  const std::string key = "P#CU#" + lang::currencyWord(c, a.currency.text, true) + "#C";
  const char last = a.fraction.empty() ? '0' : a.fraction.back();
  if (lang::value(a.fraction) == 1 && say(c, s, key + "sing")) return;
  say(c, s, last >= '2' && last <= '4' ? key + "two" : key);
}

// The unit after the decimals.
void UnitDecimalPart_czc(const Amount& a) {
  const std::string key = "P#CU#" + lower(a.c, a.unit.text);
  if (a.few) {
    say(a.c, a.s, key + "two");
  } else {
    saySingular(a.c, a.s, key, a.whole == "1");
  }
}

int sayNum_czc(Amount a) {
  NLPE_Context* c = a.c;
  DLSTTS* s = a.s;
  NumberInteger_czc(a);
  if (a.currency.present) MoneyInteger_czc(a);
  // A zero decimal part still counts as one, so the unit isn't lost.
  if (a.unit.present && !a.currency.present && !a.hasFraction) UnitInteger_czc(a);
  if (a.fraction.empty()) return 0;
  if (!a.hasFraction && !a.whole.empty() && (a.currency.present || a.unit.present)) return 0;

  const bool money = a.currency.present && !a.second.present;
  SignDecimal_czc(a, money);
  lang::sayDecimalDigits(c, s, a.fraction, !money, "P#NU#CHIFF2PL#", [&](const std::string& digits) {
    sayNumtoPho_czc(c, s, digits, lang::following(a.wi), 0, a.wi->type);
  });
  if (a.currency.present) {
    MoneyDecimalPart_czc(a);
  } else if (a.unit.present) {
    UnitDecimalPart_czc(a);
  }
  return 0;
}

}  // namespace

int sayNumber_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  Amount a{c, s, wi, {}, {}, {}, {}, {}};
  Piece integer = piece(c, wi, 0), decimals = piece(c, wi, 1), ordinal = piece(c, wi, 2);
  a.currency = piece(c, wi, 3);
  a.unit = piece(c, wi, 4);
  a.second = piece(c, wi, 5);
  a.separator = decimalSeparator(wi, decimals);
  // A negative amount or measure keeps its sign, as in the other languages: without it -12 € is 12 €.
  if (lang::minusBeforeFigure(wi->text) && (a.currency.present || a.unit.present)) say(c, s, "P#CU#MINUS", kNumberWord);
  sayNumberSign(c, s, a.currency);
  a.gender = a.unit.present               ? getGenderCZC(a.unit.text.c_str())
             : a.second.present           ? getGenderCZC(a.second.text.c_str())
             : a.currency.present         ? getGenderCZC(a.currency.text.c_str())
             : wi->next && wi->next->text ? getGenderCZC(wi->next->text)
                                          : 'f';
  a.mode = ordinal.present ? 1 : 0;
  a.whole = lang::digitsOnly(c, integer.text);
  a.fraction = lang::digitsOnly(c, decimals.text);
  a.hasFraction = !a.fraction.empty() && !isZero(a.fraction);
  a.count = lang::value(a.whole);
  a.few = singleDigit(a.whole, '2', '4');
  return sayNum_czc(a);
}

namespace {

// The denominator word's ending agrees with the numerator: codes rewritten only in a word the
// denominator's own reading made, and never more of them than the word holds.
void agreeDenominator(NLPE_Context* c, NLPE_Word* w, std::int64_t n, std::int64_t d) {
  if (!w || !w->transcription) return;
  std::uint16_t* t = w->transcription;
  std::size_t len = 0;
  while (t[len]) ++len;
  const auto is = [&](std::size_t at, int index) {
    const std::uint16_t k = postPhoCode_gen(c, index);
    return k != 0xFFFF && (t[at] & 0xFF) == (k & 0xFF);
  };
  const auto flags = [&](std::size_t at) { return static_cast<std::uint16_t>(t[at] & 0xF000); };
  if (d != 1 && (n == 1 || n > 4)) {
    if (len < 1 || !is(len - 1, CZC_i)) return;
    if (n == 1) {
      putTransCode_gen(&t[len - 1], postPhoCode_gen(c, CZC_a), flags(len - 1));
    } else if (len > 1) {
      t[len - 1] = 0;
    }
  } else if (d == 1 && n >= 1 && n <= 4) {
    if (len < 2 || !is(len - 2, CZC_ii) || !is(len - 1, CZC_x)) return;
    if (putTransCode_gen(&t[len - 2], postPhoCode_gen(c, n == 1 ? CZC_aa : CZC_ee), flags(len - 2))) t[len - 1] = 0;
  }
}

// The denominator as an ordinal of the fraction's form (a plain ordinal when the voice lacks it), its
// ending agreeing with the numerator.
void FractionDenumerator_czc(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::string& bottom, std::int64_t n,
                             std::int64_t d) {
  const char next = lang::following(wi);
  NLPE_Word* mark = s->wordCurrent;
  if (sayNumtoPho_czc(c, s, bottom, next, 5, wi->type) == 0) {
    sayNumtoPho_czc(c, s, bottom, next, 1, wi->type);
    return;
  }
  if (s->wordCurrent != mark) agreeDenominator(c, s->wordCurrent, n, d);
}

}  // namespace

int sayFraction_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  const auto [numerator, denominator] = lang::fractionPieces(c, wi, 0, 1, lang::Unmatched::WholeChunk);
  if (!numerator.present || !denominator.present) return 0;
  const NLPE_WordIn* before = wi->previous;
  if (before && before != s->wordInHeader && before->type == 10 && before->firstWord)
    say(c, s, "P#CU#COMA", kNumberWord);
  const std::string top = lang::digitsOnly(c, numerator.text), bottom = lang::digitsOnly(c, denominator.text);
  if (top.empty() || bottom.empty()) return 0;
  if (say(c, s, "P#FR#" + top + "/" + bottom)) return 0;
  sayNumtoPho_czc(c, s, top, bottom[0], 0, wi->type);
  const std::int64_t n = lang::value(top), d = lang::value(bottom);
  FractionDenumerator_czc(c, s, wi, bottom, n, d);
  return 0;
}

namespace {

// A group of up to four digits is a number (its leading zeros said one by one); a longer one is read
// digit by digit.
bool sayTeleph_czc(NLPE_Context* c, DLSTTS* s, const std::string& group) {
  return lang::sayRunAsNumber(c, s, group, 4, "P#NU#CHIFF2P#",
                              [&](const std::string& rest) { sayNumtoPho_czc(c, s, rest, '_', 0); });
}

}  // namespace

int sayTel_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  const auto group = [&](const lang::PhoneGroup& g) { return sayTeleph_czc(c, s, g.digits); };
  const auto digit = [&](char d) { say(c, s, std::string("P#NU#CHIFF2PL#0") + d, kNumberWord); };
  return lang::readTelephone(c, s, lang::phoneParts(c, wi, 1), lang::caseMappedPhoneRules(c, group, digit));
}

namespace {

const char* minuteWord(long m) { return m == 1 ? "P#HR#MINUTE1" : m <= 4 ? "P#HR#MINUTES" : "P#HR#MINUTEP"; }

// Minutes (two digits, or none) and seconds; the minutes are left out of a time on the hour at midnight.
void SayTimeSec_czc(NLPE_Context* c, DLSTTS* s, long hour, const std::string& minutes, const std::string& seconds) {
  const long mv = lang::value(minutes), sv = lang::value(seconds);
  say(c, s, mv == 0 ? "P#HR#HMS0" : "P#HR#HMS");
  if (mv != 0 || hour != 0) say(c, s, "P#TI#MIN" + minutes, kNumberWord);
  say(c, s, mv == 0 ? "P#HR#MS0" : minuteWord(mv));
  say(c, s, "P#NU#CHIFF2PL#" + seconds, kNumberWord);
  if (sv >= 1) say(c, s, sv == 1 ? "P#HR#SECOND" : sv <= 4 ? "P#HR#SECONDS" : "P#HR#SECONDP");
}

// Nothing for zero minutes.
void SayTimeMin_czc(NLPE_Context* c, DLSTTS* s, const std::string& minutes) {
  const long value = lang::value(minutes);
  if (value == 0) return;
  say(c, s, "P#HR#HM");
  say(c, s, "P#TI#MIN" + minutes, kNumberWord);
  say(c, s, minuteWord(value));
}

}  // namespace

int sayTime_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  const lang::ClockPieces t = lang::clockPieces(c, wi);
  const auto digits = [&](const std::string& text) { return lang::two(lang::digitsOnly(c, text)); };
  lang::ClockRules rules;
  rules.two = digits;
  rules.hour = [&](const std::string& hh, long) { say(c, s, "P#TI#HOUR" + hh); };
  rules.seconds = [&](long hour, const Piece& minutes, const Piece& seconds) {
    SayTimeSec_czc(c, s, hour, minutes.present ? digits(minutes.text) : "", digits(seconds.text));
  };
  rules.ownMinutes = [&](const std::string& minutes) { SayTimeMin_czc(c, s, minutes); };
  rules.minutes = [&](long, const std::string& mm, const Piece& minutes2) {
    const bool endOwn = minutes2.present && lang::value(minutes2.text) != 0;
    SayTimeMin_czc(c, s, endOwn ? digits(minutes2.text) : mm);
  };
  if (lang::sayClock(c, s, t, rules)) return 0;
  // One marker word: both qualifiers together make "ampm".
  const Piece(&q)[3] = t.qualifiers;
  if (q[1].present || q[2].present)
    say(c, s, std::string("P#HR#") + (q[1].present ? "am" : "") + (q[2].present ? "pm" : ""));
  return 0;
}

}  // namespace speech
