// English numbers, money, fractions, telephone numbers, years, dates and times as "P#" keys. The lakh
// module reads through the same routines: only the integer reader differs, chosen by the language id.
#include <strings.h>

#include <cstring>
#include <string>
#include <utility>

#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_eni/nlpe_eni.h"
#include "lang/nlpe_enu/nlpe_enu.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

constexpr int kCurrencyBefore = 1;
constexpr int kUnit = 4;

const DutchReaders kEnglishReaders = {sayInteger_eng, sayYear_eng, false};

// An empty text counts as blank, a null one does not.
bool blank(const NLPE_WordIn* t) {
  if (!t || !t->text) return false;
  for (const char* p = t->text; *p; ++p) {
    if (*p != ' ') return false;
  }
  return true;
}

// "the" right before the item (a blank token between them aside) already says the article.
bool afterThe(const DLSTTS* s, const NLPE_WordIn* wi) {
  // Steps over one blank token at most; two in a row hide the "the". The header is tested at both
  // steps so that its text is never read.
  const NLPE_WordIn* t = wi->previous;
  if (t && t != s->wordInHeader && blank(t)) t = t->previous;
  return t && t != s->wordInHeader && t->text && strcasecmp(t->text, "the") == 0;
}

}  // namespace

int sayInteger_eng(DLSTTS* s, NLPE_Context* c, const char* digitText, char next, int mode) {
  if (!s || !c || !digitText) return 0;
  // Remembers the word the reading starts after. The count then walks back from the new current
  // word to this one, so three words added give 3, and a reader that adds none gives 0.
  NLPE_Word* before = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  if (!next) next = '_';
  if (c->languageId == static_cast<std::int16_t>(LNG_ID_ENI)) {
    sayNumtoPho_eni(s, c, digitText, next, mode);
  } else {
    sayNumtoPho_enu(c->layerArena, c, s, digitText, next, mode);
  }
  int made = 0;
  for (NLPE_Word* w = s->wordCurrent; w && w != before && w != s->wordHeader; w = w->previous) ++made;
  return made;
}

int sayYear_eng(DLSTTS* s, NLPE_Context* c, const char* text, int flags) { return sayYear_enu(s, c, text, flags); }

int MoneyInteger_eng(DLSTTS* s, NLPE_Context* c, const NumberItem& item) { return MoneyInteger_dad(s, c, item); }
int DecimalPart_eng(DLSTTS* s, NLPE_Context* c, const NumberItem& item, const std::string& decimals, bool subUnit) {
  return DecimalPart_dad(s, c, item, decimals, subUnit);
}

int sayNum_eng(DLSTTS* s, NLPE_Context* c, NumberItem item) {
  // Sets both steps whatever the caller had in them; item is a copy, so the caller's rules stay
  // unchanged.
  item.rules.moneyInteger = MoneyInteger_eng;
  item.rules.decimalPart = DecimalPart_eng;
  return sayNum_dad(s, c, std::move(item));
}

int sayNumber_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_eng(s, c, wi, sayNum_eng); }

int sayNumberWith_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, NumberSayer number) {
  if (!s || !c || !wi) return 1;
  NumberRules rules;
  rules.integer = sayInteger_eng;
  rules.articleAtOnce = false;
  rules.spellZeroLed = false;
  rules.abbreviationCardinal = false;
  rules.unitSingular = false;
  rules.zeroAmountSilent = true;
  rules.digitsAsPairs = true;
  rules.subUnitNature = 39;
  rules.unitWithoutCurrency = true;
  // Decimals of an amount or a unit word are a number; any other decimals are read digit by digit. A
  // currency part said at once ("#", "N.") makes no amount.
  const std::string currency = sayPiece_dad(c, wi, kCurrencyBefore, -1);
  const bool amount =
      (!currency.empty() && !sayAtOnce_dad(currency, rules.articleAtOnce)) || !sayPiece_dad(c, wi, kUnit, -1).empty();
  // The two readers get no say in this: the value is fixed before the item is handed on, from the
  // currency and unit parts alone.
  rules.decimalAsNumber = amount ? 12 : 0;
  return sayNumberItem_dad(s, c, wi, rules, number);
}

int sayFraction_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return sayFractionWith_dun(s, c, wi, kEnglishReaders);
}

int sayTeleph_eng(DLSTTS* s, NLPE_Context* c, const char* run) { return sayTeleph_dun(s, c, run); }

int sayTel_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTelWith_dad(s, c, wi, sayTeleph_eng, true); }

int sayDate_default_eng(DLSTTS* s, NLPE_Context* c, const DateParts& d) {
  return sayDateDefaultWith_dun(s, c, d, sayYear_eng);
}

// Settles the cases that other readers take over before it says a key of its own, so a date handed
// on is not half said already. What remains are dates with names, ranges or a second day.
int sayDateWith_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, NumericDate_dun numeric) {
  DateParts d;
  if (sayDateParts_dad(s, c, wi, &d) != 0) return 1;
  // A date the calendar rules out is read as plain numbers.
  if (offCalendar_dad(wi, d)) return sayTokenNumbers(s, c, wi);
  const bool names = !d.names[2].empty() || !d.names[6].empty() || !d.names[18].empty();
  // A plain date, with a day or month but no name, range or second day, goes to the shared reader,
  // which gets the caller's numeric reader.
  if ((!d.day.empty() || !d.month.empty()) && !names && d.rangeFirst.empty() && d.rangeSecond.empty() &&
      d.secondDay.empty())
    return sayDateWith_dun(s, c, wi, kEnglishReaders, numeric);
  // The article needs a day to stand before, and is left out if the text has just said "the".
  const bool article = !d.day.empty() && !afterThe(s, wi);
  auto first = [&] {
    if (article) sayKey_dad(s, c, "P#DA#1STEXTRA", 39);
  };
  // The path decides where the article falls: after the "41", the "14" or the "13" pieces, and
  // always before the day pieces that follow.
  switch (sayDatePath_dad(d)) {
    case DATE_4102:
      sayDateOrder_dad(s, c, d, "41");
      first();
      sayDateOrder_dad(s, c, d, "02");
      break;
    case DATE_1402:
      sayDateOrder_dad(s, c, d, "14");
      if (!d.names[6].empty()) sayKey_dad(s, c, "P#DA#3RDEXTRA", 0);
      first();
      sayDateOrder_dad(s, c, d, "02");
      break;
    default:
      sayDateOrder_dad(s, c, d, "13");
      first();
      // With two days and two months the range routine takes over, so the linking key and the
      // single month key below are left out.
      if (!d.day.empty() && !d.secondDay.empty() && !d.month.empty() && !d.secondMonth.empty()) {
        sayDateOrder_dad(s, c, d, "0");
        sayTwoMonthRange_dad(s, c, d);
      } else {
        sayDateOrder_dad(s, c, d, "02");
        if (!d.day.empty() && (!d.month.empty() || !d.names[6].empty())) sayKey_dad(s, c, "P#DA#2NDEXTRA", 39);
        // A second month without the full set of two days and two months suppresses this key.
        if (!d.month.empty() && d.secondMonth.empty()) sayKey_dad(s, c, "P#DA#MONTH#" + d.month);
      }
      sayDateOrder_dad(s, c, d, "45");
      break;
  }
  // A single year and a year range are tested separately, so a date that has both says both.
  if (!d.year.empty()) sayYear_eng(s, c, sayYearFour_dad(sayDigits_dad(c, d.year), '4').c_str(), 0);
  if (!d.rangeFirst.empty() && !d.rangeSecond.empty()) {
    sayYear_eng(s, c, d.rangeFirst.c_str(), 0);
    sayKey_dad(s, c, "P#DA#HYPHENYEAR");
    const std::string second = sayDigits_dad(c, d.rangeSecond);
    // Strips leading zeros from the second year: "05" gives 5. For "00" the search finds nothing
    // and returns npos; the min turns that into the length, so substr yields an empty string
    // instead of throwing.
    const std::size_t lead = std::min(second.find_first_not_of('0'), second.size());
    sayYear_eng(s, c, second.substr(lead).c_str(), 0);
  }
  return 0;
}

int sayDate_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayDateWith_eng(s, c, wi, sayDate_default_eng); }

void SayTimeMin_eng(DLSTTS* s, NLPE_Context* c, const TimeParts& t, int hour, int minutes, const std::string& said) {
  // The key is built from the text, not the value, so "05" keeps its zero: P#TI#MIN05.
  if (minutes != 0) {
    sayKey_dad(s, c, "P#HR#HM0");
    sayKey_dad(s, c, "P#TI#MIN" + said);
    sayKey_dad(s, c, "P#HR#MINUTES");
  } else if (t.further1.empty() && t.further2.empty() && hour != 0) {
    // Full hours without am or pm: 14 gives "late", 9 gives "early", but 9 with a unit word gives
    // "late". Hour 0 says nothing.
    sayKey_dad(s, c, hour > 12 || !t.unit.empty() ? "P#HR#late" : "P#HR#early", 0);
  }
}

void SayTimeAfter_eng(DLSTTS* s, NLPE_Context* c, const TimeParts& t) {
  const bool am = !t.further1.empty(), pm = !t.further2.empty();
  if (am || pm) {
    // If both markers are set, the key ends in "ampm". Either one silences the unit word.
    sayKey_dad(s, c, std::string("P#HR#") + (am ? "am" : "") + (pm ? "pm" : ""), 0);
  } else if (!t.unit.empty() && t.seconds.empty()) {
    sayKey_dad(s, c, "P#HR#" + sayLower_dad(c, t.unit), 41);
  }
}

// Says the hour, the start's own minutes or seconds, the hyphen and end hour, what belongs to the
// end, and last the closing word. The two callbacks let another module change the minutes and the
// closing word but keep this order.
int sayTimeWith_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, EnglishMinutes_eng minutesReader,
                    EnglishAfter_eng after) {
  if (!s || !c || !wi) return 1;
  TimeParts t;
  sayTimeParts_dad(c, wi, &t);
  const bool am = !t.further1.empty(), pm = !t.further2.empty();
  // A missing part and "00" both give 0, so wherever the difference matters the code below tests
  // the strings.
  const auto valueOf = [](const std::string& digits) { return digits.empty() ? 0 : sayValue_dad(digits); };
  const int hour = valueOf(t.hour), minutes = valueOf(t.minutes), minutes2 = valueOf(t.minutes2);
  const int seconds = valueOf(t.seconds);
  const auto saySeconds = [&](int hourValue, const std::string& mins) {
    EnuTimeMarkers markers;
    markers.x = !t.unit.empty();
    markers.am = am;
    markers.pm = pm;
    // Missing minutes are passed as null, which keeps them apart from a written "00".
    SayTimeSec_enu(c, s, valueOf(mins), seconds, hourValue, markers, mins.empty() ? nullptr : mins.c_str(),
                   t.seconds.c_str());
  };
  const auto sayMinutes = [&](int hourValue, int minutesValue, const std::string& said) {
    minutesReader(s, c, t, hourValue, minutesValue, said);
  };
  // A range whose start has minutes or seconds of its own ("10:15-12:30", "10:15-12") says them before
  // the hyphen; the end then says only its own.
  const bool startSeconds = !t.seconds.empty() && !t.secondsEnd;
  // In "10:15-12:15" the minutes are equal, so this is false and they are said once, after the end
  // hour. In "10:15-12:30" they differ, and each side says its own.
  const bool apart = !t.hour2.empty() && (startSeconds || (minutes != 0 && t.minutes2 != t.minutes));
  // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
  if (minutes == 0 && t.seconds.empty() && t.hour2.empty()) {
    // A result of 0 or less means the key said nothing, and the time goes on to be read as an
    // ordinary hour. On success the return also skips the closing word.
    if (!t.hour.empty() && hour == 0 && sayKey_dad(s, c, "P#HR#MIDNIGHT") > 0) return 0;
    // Unlike midnight, noon needs a time without am, pm or unit word.
    if (hour == 12 && !am && !pm && t.unit.empty() && sayKey_dad(s, c, "P#HR#NOON") > 0) return 0;
  }
  if (!t.hour.empty()) sayKey_dad(s, c, "P#TI#HOUR" + t.hour);
  if (apart) {
    if (startSeconds) {
      saySeconds(hour, t.minutes);
    } else {
      sayMinutes(hour, minutes, t.minutes);
    }
  }
  if (!t.hour2.empty()) {
    sayKey_dad(s, c, "P#HR#HYPHEN");
    sayKey_dad(s, c, "P#TI#HOUR" + t.hour2);
  }
  if (apart) {
    // In "10:15-12" the end has neither seconds nor minutes, so nothing follows its hour.
    if (t.secondsEnd) {
      saySeconds(valueOf(t.hour2), t.minutes2);
    } else if (!t.minutes2.empty()) {
      sayMinutes(valueOf(t.hour2), minutes2, t.minutes2);
    }
  } else if (!t.seconds.empty()) {
    saySeconds(hour, t.minutes.empty() ? t.minutes2 : t.minutes);
  } else if (!t.minutes.empty()) {
    // The full-hour word follows the hour said last: a range's end.
    sayMinutes(t.hour2.empty() ? hour : valueOf(t.hour2), minutes, minutes2 != 0 ? t.minutes2 : t.minutes);
  } else if (!t.minutes2.empty()) {
    // Only the end has minutes, as in "10-12:30", so they go with the end hour.
    sayMinutes(valueOf(t.hour2), minutes2, t.minutes2);
  }
  after(s, c, t);
  return 0;
}

int sayTime_eng(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return sayTimeWith_eng(s, c, wi, SayTimeMin_eng, SayTimeAfter_eng);
}

}  // namespace speech
