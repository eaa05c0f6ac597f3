// The Arabic readers: numbers and money, telephone numbers, times and two-digit years. Every step says
// a dictionary key; a key the voice lacks makes no word.
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "lang/common/AmountReader.h"
#include "lang/common/ClockReader.h"
#include "lang/common/FractionReader.h"
#include "lang/common/Frames.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/OrdinalSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_arm/nlpe_arm.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

// Passed to say() for the connective in place of kNumberWord, which the number words around it
// get.
constexpr std::uint8_t kConnective = 24;

void sayWa(NLPE_Context* c, DLSTTS* s) { say(c, s, "P#NU#WA", kConnective); }

// Says the last two digits of a group, units before tens: 45 at scale 0 gives AHAAD#51, the
// connective, XUQUUD#41. The last character of a key is a form, '1' in the lowest group and '2'
// before a scale word. In a compound only the tens take it; the units keep '1'.
void ExtractDoublet(NLPE_Context* c, DLSTTS* s, char t, char u, int scale) {
  const char form = scale > 0 ? '2' : '1';
  if (t == '0') {
    // In front of a scale word 00, 01 and 02 say nothing, because ExtractTriplet expresses them by
    // the form of the scale word.
    if (scale > 0 && u <= '2') return;
    say(c, s, std::string("P#NU#AHAAD#") + u + form, kNumberWord);
  } else if (t == '1') {
    // Ten is keyed as digit 0 of AHAAD, so at scale 0 it is AHAAD#01. 11 to 19 have one key each
    // and need no connective: 15 gives MURAKABA#51.
    say(c, s, u == '0' ? std::string("P#NU#AHAAD#0") + form : std::string("P#NU#MURAKABA#") + u + form, kNumberWord);
  } else if (u == '0') {
    say(c, s, std::string("P#NU#XUQUUD#") + t + form, kNumberWord);
  } else {
    say(c, s, std::string("P#NU#AHAAD#") + u + "1", kNumberWord);
    sayWa(c, s);
    say(c, s, std::string("P#NU#XUQUUD#") + t + form, kNumberWord);
  }
}

// Says one group of three digits; scale is the number of groups below it. The key BILLION serves
// each scale, told apart by the digit after '#': the 005 of 5000 gives AHAAD#52, then BILLION#15.
// The group 000 must not arrive at scale 0, as it would come out as AHAAD#01, the key of ten.
void ExtractTriplet(NLPE_Context* c, DLSTTS* s, char h, char t, char u, int scale) {
  bool pair = true;
  if (h != '0') {
    say(c, s, std::string("P#NU#ALFAAD_MIEIINA#") + h + "1", kNumberWord);
    // A round hundred in the lowest group ends here, before a connective that would join it to
    // nothing.
    if (t == '0' && u == '0' && scale == 0) return;
    if (t == '0' && u <= '2' && scale > 0) {
      // With 00, 01 or 02 before a scale word no pair follows, so no connective is said yet; for
      // 01 and 02 it comes just before the scale word.
      pair = false;
    } else {
      sayWa(c, s);
    }
  }
  if (pair) ExtractDoublet(c, s, t, u, scale);
  if (scale == 0) return;
  const int tu = (t - '0') * 10 + (u - '0');
  // The form depends on the last two digits, not on the whole group: 0 takes '3', 1 '1', 2 '4', 3
  // to 10 '5' and 11 to 99 '2'. So 1000 is BILLION#11 and 2000 is BILLION#14, with no digit word
  // in front.
  char form = tu == 0 ? '3' : tu == 1 ? '1' : tu == 2 ? '4' : tu <= 10 ? '5' : '2';
  // After a hundred the 1 or 2 is joined on as a scale word of its own: 101000 gives
  // ALFAAD_MIEIINA#11, the connective, BILLION#13.
  if (h != '0' && (tu == 1 || tu == 2)) {
    sayWa(c, s);
    form = tu == 1 ? '3' : '4';
  }
  say(c, s, std::string("P#NU#BILLION#") + static_cast<char>('0' + scale) + form, kNumberWord);
}

// Gives the time keys their two digits; an empty string stays empty.
std::string padTwo(const std::string& digits) { return digits.size() == 1 ? "0" + digits : digits; }

}  // namespace

// Says leading zeros one by one, then the rest in groups of three from the highest: "007" gives
// ZERO twice and CHIFF2PS#07. The text must hold digits only, since its characters go unchecked
// into keys and arithmetic. An empty string says nothing.
void NumtoPhoArabic(NLPE_Context* c, DLSTTS* s, const std::string& digits) {
  if (!c || !s) return;
  std::size_t first = 0;
  for (; first < digits.size() && digits[first] == '0'; ++first) say(c, s, "P#NU#ZERO", kNumberWord);
  const std::string rest = digits.substr(first);
  if (rest.empty()) return;
  if (rest.size() == 1) {
    say(c, s, "P#NU#CHIFF2PS#0" + rest, kNumberWord);
    return;
  }
  // Zeros fill up the first group, none if the length already divides by three: 1005 becomes 001
  // 005 and reads BILLION#11, the connective, AHAAD#51.
  std::string padded = std::string((3 - rest.size() % 3) % 3, '0') + rest;
  const int groups = static_cast<int>(padded.size() / 3);
  for (int g = 0; g < groups; ++g) {
    const char* d = padded.c_str() + 3 * g;
    // The first group starts from a nonzero digit and can't be 000. A later 000 is skipped
    // together with its connective, so 5000 ends after its scale word.
    if (g > 0) {
      if (std::strncmp(d, "000", 3) == 0) continue;
      sayWa(c, s);
    }
    ExtractTriplet(c, s, d[0], d[1], d[2], groups - 1 - g);
  }
}

// Two digits get a century by their first digit: "75" becomes 1975 (hegira 1375), "49" becomes
// 2049 (hegira 1449). Other short years are filled with zeros, "622" to "0622" and an empty one to
// "0000"; longer ones pass unchanged.
std::string armYear(const std::string& digits, bool hegira) {
  if (digits.size() == 2) return (digits[0] > '4' ? (hegira ? "13" : "19") : (hegira ? "14" : "20")) + digits;
  if (digits.size() < 4) return std::string(4 - digits.size(), '0') + digits;
  return digits;
}

namespace {

// The decimal separator's word; a point before decimals without an integer part reads "0" instead.
void SignDecimal_arm(NLPE_Context* c, DLSTTS* s, char separator, const std::string& whole) {
  if (separator == '.') {
    if (whole.empty()) {
      NumtoPhoArabic(c, s, "0");
    } else {
      say(c, s, "P#NU#POINT", kNumberWord);
    }
  } else if (separator == ',') {
    say(c, s, "P#NU#COMA", kSeparatorWord);
  } else if (separator) {
    say(c, s, "P#DECIMAL", kSeparatorWord);
  }
}

// The decimal digits: leading zeros spelt when asked, more than three digit by digit, else a number.
void DecimalPart_arm(NLPE_Context* c, DLSTTS* s, const std::string& fraction, bool spellZeros) {
  lang::sayDecimalDigits(c, s, fraction, spellZeros, "P#NU#CHIFF2PS#",
                         [&](const std::string& digits) { NumtoPhoArabic(c, s, digits); });
}

// A whole number, decimal or amount, with the Arabic integer, separator and decimals.
void sayNum_arm(NLPE_Context* c, DLSTTS* s, const lang::AmountPieces& amount) {
  // The callbacks hold c and s by reference to this call's parameters, so the rules must not be
  // kept after it returns.
  lang::AmountRules rules;
  rules.integer = [&](const std::string& whole) { NumtoPhoArabic(c, s, whole); };
  rules.separator = [&](char separator, const std::string& whole) { SignDecimal_arm(c, s, separator, whole); };
  rules.decimals = [&](const std::string& fraction, bool spellZeros) { DecimalPart_arm(c, s, fraction, spellZeros); };
  lang::sayAmount(c, s, amount, rules);
}

}  // namespace

int sayNumber_arm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  Piece integer = piece(c, wi, 0), decimals = piece(c, wi, 1), before = piece(c, wi, 3), after = piece(c, wi, 4),
        second = piece(c, wi, 5);
  // This changes the token itself, and does so before the steps below, so whatever reads its type
  // from here on sees 9.
  if (before.present) wi->type = 9;
  const char separator = decimalSeparator(wi, decimals);
  // The minus word is said here only when there is a piece before or after the figure, and ahead
  // of the amount it belongs to.
  if (lang::minusBeforeFigure(wi->text) && (before.present || after.present)) say(c, s, "P#CU#MINUS", kNumberWord);
  sayNum_arm(c, s,
             {lang::digitsOnly(c, integer.text), lang::digitsOnly(c, decimals.text), before, after, second, separator});
  return 0;
}

namespace {

void sayDigit(NLPE_Context* c, DLSTTS* s, char d) {
  say(c, s, d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PS#0") + d, kNumberWord);
}

// Three digits or more, digit by digit after a short pause; false (nothing said) for shorter groups.
bool sayTeleph_arm(NLPE_Context* c, DLSTTS* s, const std::string& group) {
  if (group.size() <= 2) return false;
  // The pause comes after the length test, so a refused group leaves no stray pause.
  lang::pauseItem(c, s);
  for (const char d : group) sayDigit(c, s, d);
  return true;
}

}  // namespace

int sayTel_arm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  lang::PhoneRules rules = lang::caseMappedPhoneRules(
      c, [&](const lang::PhoneGroup& g) { return sayTeleph_arm(c, s, g.digits); }, [&](char d) { sayDigit(c, s, d); });
  rules.number = [&](const std::string& digits) { NumtoPhoArabic(c, s, digits); };
  return lang::readTelephone(c, s, lang::phoneParts(c, wi, 1), rules);
}

namespace {

// The hour and its part of the day: the first qualifier the time has, else the hour's own.
void SayTimeHour_arm(NLPE_Context* c, DLSTTS* s, const std::string& hh, long h, const Piece (&q)[3]) {
  say(c, s, "P#TI#HOUR" + hh);
  std::string part;
  // The search stops at the first piece present, even if its text is empty; the hour then decides
  // below.
  for (const Piece& p : q) {
    if (p.present) {
      part = lower(c, p.text);
      break;
    }
  }
  if (part.empty()) {
    // The four ranges don't overlap. An hour outside 0 to 23 leaves the part empty, and only the
    // hour key is said.
    if (h == 0 || (h >= 19 && h <= 23)) part = "masaan";
    if (h >= 1 && h <= 11) part = "sabahan";
    if (h == 12) part = "badazawal";
    if (h >= 13 && h <= 18) part = "zawalan";
  }
  if (!part.empty()) say(c, s, "P#HR#" + part);
}

// Minutes and seconds; the minutes are left out at midnight on the hour. Two has its own noun forms.
void SayTimeSec_arm(NLPE_Context* c, DLSTTS* s, long hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
  const std::string mins = minutesPiece.present ? padTwo(minutesPiece.text) : "", secs = padTwo(secondsPiece.text);
  const long mv = minutesPiece.present ? lang::value(mins) : 0, sv = lang::value(secs);
  say(c, s, mv == 0 ? "P#HR#HMS0" : "P#HR#HMS");
  if (mv != 0 || hourValue != 0) say(c, s, "P#TI#MIN" + mins, kNumberWord);
  // The first match wins, so zero minutes hide the cases below. 3:02:01 gives HMS, MIN02, MS2,
  // MIN01, SECOND; 3:02:00 gives HMS, MIN02, MINUTE2, MIN00.
  const char* link = mv == 0              ? "P#HR#MS0"
                     : sv > 0 && mv == 1  ? "P#HR#MS1"
                     : sv > 0 && mv == 2  ? "P#HR#MS2"
                     : sv > 0             ? "P#HR#MS"
                     : sv == 0 && mv == 2 ? "P#HR#MINUTE2"
                                          : "P#HR#MS0";
  say(c, s, link);
  say(c, s, "P#TI#MIN" + secs, kNumberWord);
  // The figure of the seconds is said even for 00, but a noun follows only from 1 on.
  if (sv >= 1) say(c, s, sv == 1 ? "P#HR#SECOND" : sv == 2 ? "P#HR#SECOND2" : "P#HR#SECONDS");
}

// The minutes of a time without seconds (said: two digits; wordValue chooses the nouns).
void SayTimeMin_arm(NLPE_Context* c, DLSTTS* s, long wordValue, const std::string& said) {
  say(c, s, wordValue == 0 ? "P#HR#HM0" : "P#HR#HM");
  say(c, s, "P#TI#MIN" + said, kNumberWord);
  if (wordValue == 2) {
    say(c, s, "P#HR#MINUTE2");
  } else if (wordValue != 0) {
    say(c, s, "P#HR#MINUTES");
  }
}

}  // namespace

int sayTime_arm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  // The hour callback reads t.qualifiers through a reference, so t has to live until sayClock
  // returns.
  const lang::ClockPieces t = lang::clockPieces(c, wi);
  lang::ClockRules rules;
  rules.two = padTwo;
  rules.hour = [&](const std::string& hh, long h) { SayTimeHour_arm(c, s, hh, h, t.qualifiers); };
  rules.seconds = [&](long hour, const Piece& minutes, const Piece& seconds) {
    SayTimeSec_arm(c, s, hour, minutes, seconds);
  };
  rules.ownMinutes = [&](const std::string& minutes) { SayTimeMin_arm(c, s, lang::value(minutes), minutes); };
  rules.minutes = [&](long m, const std::string& mm, const Piece& minutes2) {
    SayTimeMin_arm(c, s, m, minutes2.present ? padTwo(minutes2.text) : mm);
  };
  lang::sayClock(c, s, t, rules);
  return 0;
}

// Reads the groups from billions down; mode 0 is the cardinal, another mode makes the last nonzero
// group an ordinal. sayFraction_arm takes a result of 0 as the sign to try another mode.
int sayNumtoPho_arm(NLPE_Context* c, DLSTTS* s, const std::string& digitText, char following, int mode) {
  if (!c || !s) return 0;
  const lang::NumberDigits d(digitText);
  if (d.empty()) return 0;
  const auto zero = [&](std::size_t from, std::size_t to) { return d.zero(from, to); };
  Teller say1{c, s};
  // Billions and millions: the group's words, then its scale word.
  const std::pair<std::size_t, ScaleKeys> scales[2] = {{11, ScaleKeys("BILLION")}, {8, ScaleKeys("MILLION")}};
  for (const auto& [top, keys] : scales) {
    // Positions count from the units at 0, so top 11 covers digits 9 to 11 and top 8 covers 6 to
    // 8. An empty group says neither figure nor scale word.
    if (zero(top - 2, top)) continue;
    const char h = d(top), t = d(top - 1), u = d(top - 2);
    if (h != '0') say1(std::string("P#NU#HUNDRED#") + h);
    say1(std::string("P#NU#CHIFF2PL#") + t + u);
    const bool lower = !zero(0, top - 3);
    if (mode == 0 || lower) {
      const int value = (t - '0') * 10 + (u - '0');
      // The singular or plural scale word is tried only if the group just below is nonzero; the
      // plain one serves otherwise, or when say1 fails. 2500000 tries the plural, 2000005 goes
      // straight to the plain word.
      const bool nextGroup = !zero(top - 5, top - 3);
      if (!(nextGroup && value == 1 && say1(keys.singular)) && !(nextGroup && value >= 2 && say1(keys.plural)))
        say1(keys.plain);
    } else {
      sayOrdinalScale(say1, mode, keys);
    }
  }
  if (!zero(3, 5)) {
    const char h = d(5), t = d(4), u = d(3);
    if (h != '0') say1(std::string("P#NU#HUNDRED#") + h);
    // A one is not said before the thousand word: 1000 is that word alone, and 101000 is HUNDRED#1
    // plus the word.
    if ((t - '0') * 10 + (u - '0') > 1) say1(std::string("P#NU#CHIFF2PL#") + t + u);
    if (!zero(0, 2) || mode == 0) {
      say1("P#NU#BILLION#THOUSAND");
    } else {
      sayOrdinalScale(say1, mode, ScaleKeys("THOUSAND"));
    }
  }
  return sayLastThree(say1, d, mode, [&](const std::string& tu) {
    // 45 on its own takes CHIFF2PL#45 whatever follows. 145 takes it only before '_' or a
    // character of list 0 or 2, else CHIFF2PS#45.
    if (following == '_' || inList(c->natureLists[0], following) || inList(c->natureLists[2], following)) {
      say1("P#NU#CHIFF2PL#" + tu);
    } else {
      say1((zero(2, 11) ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2PS#") + tu);
    }
  });
}

int sayFraction_arm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 0;
  KeyReader r{c, s, wi};
  const std::optional<lang::FractionDigits> f = lang::fractionToRead(r, 0, 1);
  if (!f) return 0;
  const std::string &top = f->numerator, &bottom = f->denominator;
  // What follows the numerator is the first digit of the denominator, not the character after the
  // token.
  sayNumtoPho_arm(c, s, top, bottom.empty() ? '_' : bottom[0], 0);
  // 3/4 tries its denominator in mode 5 and falls back to mode 1 if no word came; 1/4 uses mode 1
  // at once.
  if (top == "1" || sayNumtoPho_arm(c, s, bottom, lang::following(wi), 5) == 0)
    sayNumtoPho_arm(c, s, bottom, lang::following(wi), 1);
  return 0;
}

void sayYear_arm(NLPE_Context* c, DLSTTS* s, const std::string& year) {
  if (!c || !s || year.empty()) return;
  // Only four digits can be read by century; when that fails, or for another length, the year is
  // read as a plain number.
  if (year.size() == 4 && sayYearByCentury(year, {}, sayerOf(c, s))) return;
  NumtoPhoArabic(c, s, year);
}

}  // namespace speech
