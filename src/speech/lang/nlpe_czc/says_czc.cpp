// The Czech readers of numbers, money, units, fractions, telephone numbers and times. Every step says a
// dictionary key; a key the voice lacks makes no word. A counted noun takes the form of its count: "sing"
// for one, "two" for two to four, the plain key otherwise.
#include <cstring>
#include <string>

#include "lang/common/Frames.h"
#include "lang/common/NumberSteps.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using lang::Piece;
using lang::piece;
using namespace lang;

namespace {

constexpr std::uint8_t kSeparator = 39;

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
  // Billions (feminine) and millions (masculine).
  struct Scale {
    std::size_t low;
    const char* pairKey;
    const char* plural;
    const char* one;
    const char* few;
    const char* ordinal;
    const char* ordinalFallback;
  };
  const Scale scales[2] = {
      {9, "P#NU#CHIFF2PL#", "P#NU#BILLIONP", "P#NU#BILLION#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONORDI",
       "P#NU#BILLORDI#BILLION"},
      {6, "P#NU#CHIFF2P#", "P#NU#MILLIONP", "P#NU#BILLION#MILLION", "P#NU#MILLIONS", "P#NU#MILLIONORDI",
       "P#NU#BILLORDI#MILLION"},
  };
  for (const Scale& g1 : scales) {
    if (zero(g1.low, g1.low + 2)) continue;
    const char h = d(g1.low + 2);
    const int pair = valueOf(g1.low);
    if (h != '0') say1(std::string("P#NU#HUNDRED#") + h);
    if (pair != 0) say1(g1.pairKey + pairOf(g1.low));
    if (mode != 0 && zero(0, g1.low - 1)) {
      if (!(mode == 2 && say1(g1.ordinal))) say1(g1.ordinalFallback);
    } else if (h != '0' || pair < 1 || pair > 4) {
      say1(g1.plural);
    } else {
      say1(pair == 1 ? g1.one : g1.few);
    }
  }
  if (!zero(3, 5)) {
    const char h = d(5);
    const int pair = valueOf(3);
    if (h != '0') say1(std::string("P#NU#HUNDRED#") + h);
    if (pair > 1) say1("P#NU#CHIFF2P#" + pairOf(3));
    if (pair == 1 && h != '0') say1("P#NU#THOUSANDS1");
    if (mode != 0 && zero(0, 2)) {
      if (!(mode == 2 && say1("P#NU#THOUSANDORDI"))) say1("P#NU#BILLORDI#THOUSAND");
    } else {
      say1(pair >= 2 && pair <= 4 ? "P#NU#THOUSANDS" : "P#NU#BILLION#THOUSAND");
    }
  }
  const char h = d(2);
  const std::string tu = pairOf(0);
  if (h != '0' && tu == "00" && mode != 0) {
    say1.said += creatHunOrdi(c->layerArena, c, s, mode, h) > 0 ? 1 : 0;
    return say1.said;
  }
  if (h != '0') say1(std::string("P#NU#HUNDRED#") + h);
  if (tu == "00") return say1.said;
  if (mode >= 2 && subNumOrd(c->layerArena, c, s, mode, tu.c_str()) > 0) return say1.said + 1;
  if (mode != 0) {
    say1("P#NU#CHIFFORDI#" + tu);
  } else if (inList(c->natureLists[0], g)) {
    say1((g == 'm' ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#") + tu);
  } else if (g == '_' || inList(c->natureLists[2], g)) {
    say1("P#NU#CHIFF2PL#" + tu);
  } else if (g == 'm' || tokenType == 5) {
    say1("P#NU#CHIFF2P#" + tu);
  } else {
    say1((zero(2, 11) ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2PS#") + tu);
  }
  return say1.said;
}

int sayNumber_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  Piece integer = piece(c, wi, 0), decimals = piece(c, wi, 1), ordinal = piece(c, wi, 2), currency = piece(c, wi, 3),
        unit = piece(c, wi, 4), second = piece(c, wi, 5);
  const char separator = decimalSeparator(wi, decimals);
  sayNumberSign(c, s, currency);
  const char gender = unit.present                 ? getGenderCZC(unit.text.c_str())
                      : second.present             ? getGenderCZC(second.text.c_str())
                      : currency.present           ? getGenderCZC(currency.text.c_str())
                      : wi->next && wi->next->text ? getGenderCZC(wi->next->text)
                                                   : 'f';
  const int mode = ordinal.present ? 1 : 0;
  const std::string whole = lang::digitsOnly(c, integer.text);
  std::string fraction = lang::digitsOnly(c, decimals.text);
  const bool hasFraction = !fraction.empty() && !isZero(fraction);

  // The integer part; its leading zeros are spelt.
  if (whole == "0" && !fraction.empty()) {
    say(c, s, "P#NU#ZERODEC", kNumberWord);
  } else {
    std::size_t z = 0;
    for (; z < whole.size() && whole[z] == '0'; ++z) lang::spellZero(c, s);
    sayNumtoPho_czc(c, s, whole.substr(z), gender, mode, wi->type);
  }
  const std::int64_t count = lang::value(whole);
  const bool few = singleDigit(whole, '2', '4');
  // The money after its integer part.
  if (currency.present) {
    const std::size_t n = whole.size();
    const bool millions = (n > 6 && isZero(whole.substr(n - 6)) && !isZero(whole.substr(0, n - 6))) ||
                          (n > 9 && isZero(whole.substr(n - 9)) && !isZero(whole.substr(0, n - 9)));
    if ((second.present || millions) && !hasFraction) {
      if (second.present) {
        const std::string word = lower(c, second.text);
        std::string key = "P#CU#" + word;
        if (lang::among(word, {"mil", "mld", "mld.", "mil."}) && whole.size() == 1)
          key += count == 1 ? "sing" : few ? "two" : "";
        say(c, s, key);
      }
      say(c, s, "P#CU#de");
    }
    const std::string key = "P#CU#" + lang::currencyWord(c, currency.text, false);
    if (!second.present && few) {
      say(c, s, key + "two");
    } else {
      saySingular(c, s, key, count == 1 && !second.present);
    }
  }
  // A unit after a whole number; a zero decimal part still counts as one, so the unit isn't lost.
  if (unit.present && !currency.present && !hasFraction) {
    const std::string key = "P#CU#" + lower(c, unit.text);
    if (few) {
      say(c, s, key + "two");
    } else {
      saySingular(c, s, key, count == 1 && !second.present);
    }
  }
  if (fraction.empty()) return 0;
  if (!hasFraction && !whole.empty() && (currency.present || unit.present)) return 0;

  const bool money = currency.present && !second.present;
  if (money) {
    say(c, s, "P#CU#COMA", kSeparator);
    if (fraction.size() == 1) fraction += "0";
  } else if (separator == ',') {
    const char* key = whole.empty() ? "P#NU#COMA" : whole == "1" ? "P#NU#COMA1" : few ? "P#NU#COMAS" : "P#NU#COMAP";
    if (!say(c, s, key, kSeparator)) say(c, s, "P#DECIMAL", kSeparator);
  } else if (separator == '.') {
    if (!say(c, s, "P#NU#POINT", kNumberWord)) say(c, s, "P#DECIMAL", kSeparator);
  } else if (separator) {
    say(c, s, "P#DECIMAL", kSeparator);
  }
  if (!money) {
    std::size_t z = 0;
    for (; z < fraction.size() && fraction[z] == '0'; ++z) lang::spellZero(c, s);
    fraction = fraction.substr(z);
  }
  if (fraction.size() > 3) {
    for (const char d : fraction)
      say(c, s, d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + d, kNumberWord);
  } else if (!fraction.empty()) {
    sayNumtoPho_czc(c, s, fraction, lang::following(wi), 0, wi->type);
  }
  // The sub-unit or the unit after the decimals.
  if (currency.present && second.present) {
    say(c, s, "P#CU#" + lower(c, second.text));
    say(c, s, "P#CU#" + lang::currencyWord(c, currency.text, false));
  } else if (currency.present) {
    const std::string key = "P#CU#" + lang::currencyWord(c, currency.text, true) + "#C";
    const char last = fraction.empty() ? '0' : fraction.back();
    if (lang::value(fraction) == 1 && say(c, s, key + "sing")) return 0;
    say(c, s, last >= '2' && last <= '4' ? key + "two" : key);
  } else if (unit.present) {
    const std::string key = "P#CU#" + lower(c, unit.text);
    if (few) {
      say(c, s, key + "two");
    } else {
      saySingular(c, s, key, whole == "1");
    }
  }
  return 0;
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

}  // namespace

int sayFraction_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  Piece numerator = piece(c, wi, 0), denominator = piece(c, wi, 1);
  if (!wi->match && numerator.present) {
    const std::size_t slash = numerator.text.find('/');
    if (slash != std::string::npos) {
      denominator.present = true;
      denominator.text = numerator.text.substr(slash + 1);
      numerator.text.resize(slash);
    }
  }
  if (!numerator.present || !denominator.present) return 0;
  const NLPE_WordIn* before = wi->previous;
  if (before && before != s->wordInHeader && before->type == 10 && before->firstWord)
    say(c, s, "P#CU#COMA", kNumberWord);
  const std::string top = lang::digitsOnly(c, numerator.text), bottom = lang::digitsOnly(c, denominator.text);
  if (top.empty() || bottom.empty()) return 0;
  if (say(c, s, "P#FR#" + top + "/" + bottom)) return 0;
  sayNumtoPho_czc(c, s, top, bottom[0], 0, wi->type);
  const std::int64_t n = lang::value(top), d = lang::value(bottom);
  const char next = lang::following(wi);
  NLPE_Word* mark = s->wordCurrent;
  if (sayNumtoPho_czc(c, s, bottom, next, 5, wi->type) == 0) {
    sayNumtoPho_czc(c, s, bottom, next, 1, wi->type);
    return 0;
  }
  if (s->wordCurrent != mark) agreeDenominator(c, s->wordCurrent, n, d);
  return 0;
}

namespace {

// A group of up to four digits is a number (its leading zeros said one by one); a longer one is read
// digit by digit.
void telephoneGroup(DLSTTS* s, NLPE_Context* c, NLPE_WordIn*, const std::string& group) {
  lang::pauseItem(c, s);
  if (group.size() <= 4) {
    std::size_t z = 0;
    for (; z < group.size() && group[z] == '0'; ++z) say(c, s, "P#NU#ZERO", kNumberWord);
    sayNumtoPho_czc(c, s, group.substr(z), '_', 0);
    return;
  }
  for (const char d : group)
    say(c, s, d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2P#0") + d, kNumberWord);
}

}  // namespace

int sayTel_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  const Piece lead = piece(c, wi, 0), number = piece(c, wi, 1), trail = piece(c, wi, 2), extension = piece(c, wi, 3);
  if (lead.present) say(c, s, "P#TEL#" + lower(c, lead.text));
  std::string group;
  for (const char ch : number.text) {
    if (ch >= '0' && ch <= '9') {
      group += ch;
      continue;
    }
    if (!group.empty()) telephoneGroup(s, c, wi, group);
    group.clear();
    if (ch == '+') {
      if (lead.present) lang::pauseItem(c, s);
      say(c, s, "P#TEL#+");
    }
  }
  if (!group.empty()) telephoneGroup(s, c, wi, group);
  if (trail.present) say(c, s, "P#TEL#" + lower(c, trail.text));
  if (extension.present) {
    lang::pauseItem(c, s);
    for (const char d : extension.text)
      if (d >= '0' && d <= '9') say(c, s, std::string("P#NU#CHIFF2PL#0") + d, kNumberWord);
  }
  return 0;
}

namespace {

const char* minuteWord(long m) { return m == 1 ? "P#HR#MINUTE1" : m <= 4 ? "P#HR#MINUTES" : "P#HR#MINUTEP"; }

}  // namespace

int sayTime_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  const Piece hours = piece(c, wi, 0), minutes = piece(c, wi, 1), seconds = piece(c, wi, 2);
  const Piece q[3] = {piece(c, wi, 3), piece(c, wi, 4), piece(c, wi, 5)};
  // A range's end: the hours and minutes matched again ("10:15-12:30").
  const Piece hours2 = lang::rangeEnd(c, wi, -1, 0), minutes2 = lang::rangeEnd(c, wi, -1, 1);
  const lang::TimeEnds ends = lang::timeEnds(c, wi, hours2, minutes, minutes2, seconds, 2);
  const auto digits = [&](const std::string& t) { return lang::two(lang::digitsOnly(c, t)); };
  const std::string hh = hours.present ? digits(hours.text) : "", mm = minutes.present ? digits(minutes.text) : "";
  const long h = lang::value(hh), m = lang::value(mm);
  const bool qualified = q[0].present || q[1].present || q[2].present;
  const auto saySeconds = [&](long hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
    const std::string mins = minutesPiece.present ? digits(minutesPiece.text) : "", secs = digits(secondsPiece.text);
    const long mv = lang::value(mins), sv = lang::value(secs);
    say(c, s, mv == 0 ? "P#HR#HMS0" : "P#HR#HMS");
    if (mv != 0 || hourValue != 0) say(c, s, "P#TI#MIN" + mins, kNumberWord);
    say(c, s, mv == 0 ? "P#HR#MS0" : minuteWord(mv));
    say(c, s, "P#NU#CHIFF2PL#" + secs, kNumberWord);
    if (sv >= 1) say(c, s, sv == 1 ? "P#HR#SECOND" : sv <= 4 ? "P#HR#SECONDS" : "P#HR#SECONDP");
  };
  const auto sayMinutes = [&](const std::string& said) {
    const long value = lang::value(said);
    if (value != 0) {
      say(c, s, "P#HR#HM");
      say(c, s, "P#TI#MIN" + said, kNumberWord);
      say(c, s, minuteWord(value));
    }
  };
  // Each end with minutes or seconds of its own says them after its own hour.
  const auto sayOwn = [&](long hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
    if (secondsPiece.present) {
      saySeconds(hourValue, minutesPiece, secondsPiece);
    } else if (minutesPiece.present) {
      sayMinutes(digits(minutesPiece.text));
    }
  };
  const std::string secondHour = hours2.present ? digits(hours2.text) : "";
  if (hours.present) {
    // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
    if ((!minutes.present || m == 0) && secondHour.empty()) {
      if (h == 12 && !seconds.present && !qualified && say(c, s, "P#HR#NOON")) return 0;
      if (h == 0 && !seconds.present && say(c, s, "P#HR#MIDNIGHT")) return 0;
    }
    say(c, s, "P#TI#HOUR" + hh);
    if (ends.apart) sayOwn(h, ends.minutes, ends.seconds);
    if (!secondHour.empty()) {
      say(c, s, "P#HR#HYPHEN");
      say(c, s, "P#TI#HOUR" + secondHour);
    }
  }
  if (ends.apart) {
    sayOwn(lang::value(secondHour), ends.minutes2, ends.seconds2);
  } else if (seconds.present) {
    saySeconds(h, minutes, seconds);
  } else if (minutes.present) {
    const std::string secondMinutes = minutes2.present ? minutes2.text : "";
    sayMinutes(!secondMinutes.empty() && lang::value(secondMinutes) != 0 ? digits(secondMinutes) : mm);
  }
  // One marker word: both qualifiers together make "ampm".
  if (q[1].present || q[2].present)
    say(c, s, std::string("P#HR#") + (q[1].present ? "am" : "") + (q[2].present ? "pm" : ""));
  return 0;
}

}  // namespace speech
