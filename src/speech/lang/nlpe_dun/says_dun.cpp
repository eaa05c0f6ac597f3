// Dutch numbers, money, fractions, telephone numbers, years, dates and times as "P#" keys; the Flemish
// module reads through the same routines with its own integer and year readers.
#include <cstring>
#include <string>

#include "lang/common/DateReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_dun/nlpe_dun.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

namespace {

// Place i is counted from the units, since the text is reversed: 1234 is held as "4321", so place
// 3 is '1'. Places beyond the number read as '0', which spares the callers a length check.
char at(const std::string& reversed, std::size_t i) { return i < reversed.size() ? reversed[i] : '0'; }

std::string two(const std::string& reversed, std::size_t tens, std::size_t units) {
  return std::string{at(reversed, tens), at(reversed, units)};
}

// last is the higher place and first the lower: for 12345, places 4 to 3 give 12.
std::int64_t value(const std::string& r, int last, int first) { return digits(r.c_str(), last, first); }

bool inList(const std::uint8_t* list, char ch) {
  // strchr also finds the terminator, so without the test on ch a following character of 0 would
  // count as listed.
  return list && ch && std::strchr(reinterpret_cast<const char*>(list), ch) != nullptr;
}

// The keys of one scale word. ordinalTry is tried before ordinal when the mode is
// NUM_ORDINAL_SCALE; singular and plural are optional forms, with plain as the fallback when they
// say nothing.
struct HighScale {
  const char* ordinalTry;
  const char* ordinal;
  const char* singular;
  const char* plural;
  const char* plain;
};

// Billions (base 9) or millions (base 6).
void highGroup(DLSTTS* s, NLPE_Context* c, const std::string& r, int base, int mode, bool flemish, const HighScale& k) {
  if (value(r, base + 2, base) == 0) return;
  const bool hundreds = at(r, static_cast<std::size_t>(base + 2)) != '0';
  const std::int64_t low = value(r, base + 1, base);
  if (hundreds) sayKey_dad(s, c, std::string("P#NU#HUNDRED#") + at(r, static_cast<std::size_t>(base + 2)));
  if (low != 0) {
    const char* prefix = flemish && hundreds ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
    sayKey_dad(s, c, prefix + two(r, static_cast<std::size_t>(base + 1), static_cast<std::size_t>(base)));
  }
  // With only zeros below, the scale word itself carries the ordinal: an ordinal 2000000 says the
  // pair 02 and then the ordinal million key, and nothing follows.
  if (mode != NUM_CARDINAL && value(r, base - 1, 0) == 0) {
    if (mode == NUM_ORDINAL_SCALE) {
      sayKeyOr_dad(s, c, k.ordinalTry, k.ordinal);
    } else {
      sayKey_dad(s, c, k.ordinal);
    }
    return;
  }
  // The billions' singular and plural forms stand only before a millions group.
  const bool allowed = base == 6 || value(r, 8, 6) != 0;
  // made stays 0 when the form is not allowed, when the pair is 00, as in 200000000, or when the
  // key says nothing; then the plain word closes the group. A cardinal 1000000 tries P#NU#MILLIONS
  // after the pair 01.
  int made = 0;
  if (allowed && low == 1) made = sayKey_dad(s, c, k.singular);
  if (allowed && low > 1) made = sayKey_dad(s, c, k.plural);
  if (made == 0) sayKey_dad(s, c, k.plain);
}

}  // namespace

// Reads from the highest group down, saying keys as it goes, and returns how many words were added
// behind the starting word. Null, empty and all-zero input say nothing and give 0;
// sayFractionWith_dun relies on a 0 to choose another mode.
int sayInteger_dun(DLSTTS* s, NLPE_Context* c, const char* digitText, char next, int mode, bool flemish) {
  if (!s || !c || !digitText) return 0;
  std::string text = digitText;
  // For all zeros the search gives npos, which min turns into the full length, so the text becomes
  // empty.
  text.erase(0, std::min(text.find_first_not_of('0'), text.size()));
  if (text.empty()) return 0;
  char reversed[13];
  sayNumRevert(text.c_str(), reversed);
  const std::string r = reversed;
  NLPE_Word* before = s->wordCurrent ? s->wordCurrent : s->wordHeader;
  auto made = [&]() -> int {
    int n = 0;
    for (NLPE_Word* w = s->wordCurrent; w && w != before && w != s->wordHeader; w = w->previous) ++n;
    return n;
  };
  static const HighScale kBillions = {"P#NU#BILLIONORDI", "P#NU#BILLORDI#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONP",
                                      "P#NU#BILLION#BILLION"};
  static const HighScale kMillions = {"P#NU#MILLIONORDI", "P#NU#BILLORDI#MILLION", "P#NU#MILLIONS", "P#NU#MILLIONP",
                                      "P#NU#BILLION#MILLION"};
  highGroup(s, c, r, 9, mode, flemish, kBillions);
  highGroup(s, c, r, 6, mode, flemish, kMillions);
  if (value(r, 5, 3) != 0) {
    const bool hundreds = at(r, 5) != '0';
    if (hundreds) sayKey_dad(s, c, std::string("P#NU#HUNDRED#") + at(r, 5));
    const std::int64_t low = value(r, 4, 3);
    // A lone 1 is left unsaid: 1000 gives just the thousand key. After a hundred it needs a key of
    // its own, so 101000 says P#NU#HUNDRED#1, P#NU#THOUSANDS1 and then the thousand key.
    if (low > 1) {
      sayKey_dad(s, c, (flemish && hundreds ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#") + two(r, 4, 3));
    } else if (low == 1 && hundreds) {
      sayKey_dad(s, c, "P#NU#THOUSANDS1");
    }
    // The ordinal form fits only when the last three digits are zero; in an ordinal 1005 the 05
    // takes it instead.
    if (mode == NUM_CARDINAL || value(r, 2, 0) != 0) {
      sayKey_dad(s, c, "P#NU#BILLION#THOUSAND");
    } else if (mode == NUM_ORDINAL_SCALE) {
      sayKeyOr_dad(s, c, "P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND");
    } else {
      sayKey_dad(s, c, "P#NU#BILLORDI#THOUSAND");
    }
  }
  const std::int64_t last = value(r, 1, 0);
  if (at(r, 2) != '0') {
    // Whole hundreds close the number with a single ordinal: for an ordinal 1200 the thousand is
    // already said and creatHunOrdi gets '2'.
    if (last == 0 && mode != NUM_CARDINAL) {
      creatHunOrdi(c->layerArena, c, s, 0, at(r, 2));
      return made();
    }
    sayKey_dad(s, c, std::string("P#NU#HUNDRED#") + at(r, 2));
  }
  if (last == 0) return made();
  const std::string pair = two(r, 1, 0);
  if (subNumOrd(c->layerArena, c, s, mode, pair.c_str()) > 0) return made();
  if (mode != NUM_CARDINAL) {
    sayKey_dad(s, c, "P#NU#CHIFFORDI#" + pair);
    return made();
  }
  // Places 2 to 11 hold whatever was said before the last pair. If subNumOrd adds nothing, a
  // cardinal 5 takes P#NU#CHIFF2PL#05, whereas 205 takes P#NU#CHIFF2PS#05 unless the character
  // after the number is in a list that asks for the other key. Flemish consults only the first
  // list.
  const bool higher = value(r, 11, 2) != 0;
  bool plain = inList(c->natureLists[0], next);
  if (!flemish && !plain) plain = c->natureLists[2] && (next == '_' || inList(c->natureLists[2], next));
  sayKey_dad(s, c, (plain || !higher ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2PS#") + pair);
  return made();
}

int sayNumtoPho_dun(DLSTTS* s, NLPE_Context* c, const char* digitText, char next, int mode) {
  return sayInteger_dun(s, c, digitText, next, mode, false);
}

// ---- Number items, fractions, telephone numbers ----

int sayNumberWith_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const DutchReaders& readers) {
  NumberRules rules;
  rules.integer = readers.integer;
  rules.articleAtOnce = false;
  rules.spellZeroLed = false;
  rules.abbreviationCardinal = false;
  rules.unitSingular = false;
  rules.decimalAsNumber = 3;
  return sayNumberItem_dad(s, c, wi, rules);
}

int sayNumber_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_dun(s, c, wi, kDutchReaders); }

int sayFractionWith_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const DutchReaders& readers) {
  if (!s || !c || !wi) return 1;
  const std::string numerator = sayDigits_dad(c, sayPiece_dad(c, wi, 0, -1));
  const std::string denominator = sayDigits_dad(c, sayPiece_dad(c, wi, 1, -1));
  // The comma key separates the fraction from a preceding token of type 10; the list header is not
  // a real token, so its type is not read.
  if (wi->previous && wi->previous != s->wordInHeader && wi->previous->type == 10) sayKey_dad(s, c, "P#CU#COMA");
  // A key for the whole fraction wins, for example P#FR#1/2. Only if it says nothing are the two
  // parts read one by one.
  if (sayKey_dad(s, c, "P#FR#" + numerator + "/" + denominator) != 0) return 0;
  readers.integer(s, c, numerator.c_str(), 0, NUM_CARDINAL);
  // A numerator of 1 takes the ordinal denominator. Others, such as 3/7, try the denominator form
  // first and fall back to the ordinal when no word was added.
  if (numerator == "1") {
    readers.integer(s, c, denominator.c_str(), 0, NUM_ORDINAL);
  } else if (readers.integer(s, c, denominator.c_str(), 0, NUM_DENOMINATOR) == 0) {
    readers.integer(s, c, denominator.c_str(), 0, NUM_ORDINAL);
  }
  return 0;
}

int sayFraction_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return sayFractionWith_dun(s, c, wi, kDutchReaders);
}

int sayTeleph_dun(DLSTTS* s, NLPE_Context* c, const char* run) {
  sayPause_dad(s, c);
  sayDigitByDigit_dad(s, c, run);
  return 1;
}

int sayTel_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTelWith_dad(s, c, wi, sayTeleph_dun, true); }

// ---- Years and dates ----

int sayNum_dun(DLSTTS* s, NLPE_Context* c, NumberItem item) {
  item.rules.integer = sayNumtoPho_dun;
  return sayNum_dad(s, c, item);
}

int sayYearWith_dun(DLSTTS* s, NLPE_Context* c, const char* text, int flags,
                    int (*number)(DLSTTS*, NLPE_Context*, NumberItem), const char* tensKey) {
  if (!s || !c || !text) return 1;
  const std::string digitText = sayDigits_dad(c, text);
  const lang::KeySayer sayer = lang::sayerOf(c, s);
  // A year that cannot be split by century is read as one whole number by the language's own
  // reader. The era mark follows either reading.
  if (!lang::sayYearByCentury(lang::yearFour(digitText), {41, tensKey, 13}, sayer)) {
    NumberItem item;
    item.rules.spellZeroLed = false;
    item.integer = digitText;
    number(s, c, item);
  }
  lang::sayEraMark(flags, sayer, 41);
  return 0;
}

int sayYear_dun(DLSTTS* s, NLPE_Context* c, const char* text, int flags) {
  return sayYearWith_dun(s, c, text, flags, sayNum_dun, "P#NU#CHIFF2P#");
}

int sayDateDefaultWith_dun(DLSTTS* s, NLPE_Context* c, const DateParts& d,
                           int (*year)(DLSTTS*, NLPE_Context*, const char*, int)) {
  auto before = [](std::int32_t a, std::int32_t b) { return a >= 0 && b >= 0 && a < b; };
  const std::int32_t monthName = d.nameAt[6];
  const std::int32_t dayOrMonth = d.dayAt >= 0 ? d.dayAt : d.monthAt;
  // The value 1 marks a month name before the day (or before the month number if there is no day),
  // 2 a year before that same part, and 4 a year before the month name. So 2024-05-03 gives 2 and
  // 3-5-2024 gives 0.
  int order = 0;
  if (before(monthName, dayOrMonth)) order |= 1;
  if (before(d.yearAt, dayOrMonth)) order |= 2;
  if (before(d.yearAt, monthName)) order |= 4;
  lang::NumericDateRules rules;
  // The year is handed over as a callback rather than said here. It captures locals by reference,
  // so it must run before this function returns.
  rules.year = [&] {
    if (!d.year.empty()) year(s, c, sayYearFour_dad(sayDigits_dad(c, d.year), '4').c_str(), order);
  };
  lang::sayNumericDate(c, s, lang::dateField(!d.day.empty(), d.day), lang::dateField(!d.month.empty(), d.month), rules);
  return 0;
}

int sayDate_default_dun(DLSTTS* s, NLPE_Context* c, const DateParts& d) {
  return sayDateDefaultWith_dun(s, c, d, sayYear_dun);
}

int sayDateWith_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const DutchReaders& readers,
                    int (*numeric)(DLSTTS*, NLPE_Context*, const DateParts&)) {
  DateParts d;
  if (sayDateParts_dad(s, c, wi, &d) != 0) return 1;
  if (offCalendar_dad(wi, d)) return sayTokenNumbers(s, c, wi);
  const bool names = !d.names[2].empty() || !d.names[6].empty() || !d.names[18].empty();
  // Only a date in bare digits goes to the numeric reader: a name, a year range or a second day
  // sends it on to the ordered keys below.
  if ((!d.day.empty() || !d.month.empty()) && !names && d.rangeFirst.empty() && d.rangeSecond.empty() &&
      d.secondDay.empty())
    return numeric(s, c, d);
  const int path = sayDatePath_dad(d);
  if (path == DATE_NUMERIC_MONTH && !d.day.empty() && !d.secondDay.empty() && !d.month.empty() &&
      !d.secondMonth.empty()) {
    // A day range across two months: each day with its own month.
    sayDateOrder_dad(s, c, d, "130");
    // The order 1302 is cut so that each month number follows its own day: 130, the first month,
    // 2, the second month, then 45 as in the other numeric branch.
    sayKey_dad(s, c, "P#DA#MONTH#" + d.month);
    sayDateOrder_dad(s, c, d, "2");
    sayKey_dad(s, c, "P#DA#MONTH#" + d.secondMonth);
    sayDateOrder_dad(s, c, d, "45");
  } else if (path == DATE_NUMERIC_MONTH) {
    sayDateOrder_dad(s, c, d, "1302");
    if (!d.month.empty() && d.secondMonth.empty()) sayKey_dad(s, c, "P#DA#MONTH#" + d.month);
    sayDateOrder_dad(s, c, d, "45");
  } else {
    sayDateOrder_dad(s, c, d, path == DATE_1402 ? "1402" : "4102");
  }
  if (!d.year.empty()) readers.year(s, c, d.year.c_str(), 0);
  if (!d.rangeFirst.empty() && !d.rangeSecond.empty()) {
    readers.year(s, c, d.rangeFirst.c_str(), 0);
    sayKey_dad(s, c, "P#DA#HYPHENYEAR");
    readers.year(s, c, d.rangeSecond.c_str(), 0);
  }
  return 0;
}

int sayDate_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return sayDateWith_dun(s, c, wi, kDutchReaders, sayDate_default_dun);
}

// ---- Times ----

namespace {

int timeValue(const std::string& digits) { return digits.empty() ? 0 : sayValue_dad(digits); }

// The start's minutes before a range's hyphen, the bare minutes key when it has none.
void SayTimeHour2_dun(DLSTTS* s, NLPE_Context* c, const TimeParts& t) {
  // Three cases: 10:15-12 says the link, P#TI#MIN15 and the noun; 10:00-12 says P#TI#MIN00 alone;
  // 10-12 says the bare P#TI#MIN.
  const int minutes = timeValue(t.minutes);
  if (minutes > 0) sayKey_dad(s, c, "P#HR#HM");
  sayKey_dad(s, c, t.minutes.empty() ? std::string("P#TI#MIN") : "P#TI#MIN" + t.minutes);
  if (minutes > 0) sayKey_dad(s, c, "P#HR#MINUTES");
}

// Minutes and seconds after the given hour; the Flemish wording closes whole minutes with their noun.
void sayMinutesSeconds(DLSTTS* s, NLPE_Context* c, int hour, const std::string& mins, const std::string& secs,
                       bool flemish) {
  const int mv = timeValue(mins), seconds = timeValue(secs);
  // For 10:15:30 the keys are P#HR#HMS, P#TI#MIN15, P#HR#MS, P#NU#CHIFF2PL#30 and P#HR#SECONDS.
  // Zero minutes after an hour are still said, as 00 if none were given; with hour 0 they are left
  // out and P#HR#MS0 leads into the seconds.
  if (hour != 0) sayKey_dad(s, c, mv > 0 ? "P#HR#HMS" : "P#HR#HMS0");
  if (hour != 0 || mv != 0) sayKey_dad(s, c, "P#TI#MIN" + (mins.empty() ? "00" : mins));
  if (flemish && seconds == 0 && mv != 0) sayKey_dad(s, c, "P#HR#MINUTES");
  if (seconds != 0) {
    sayKey_dad(s, c, mv == 0 ? "P#HR#MS0" : mv == 1 ? "P#HR#MS1" : "P#HR#MS");
    sayKey_dad(s, c, "P#NU#CHIFF2PL#" + secs);
    sayKey_dad(s, c, seconds == 1 ? "P#HR#SECOND" : "P#HR#SECONDS");
  }
}

void SayTimeSec_dun(DLSTTS* s, NLPE_Context* c, int hour, const std::string& mins, const std::string& secs) {
  sayMinutesSeconds(s, c, hour, mins, secs, false);
}

void SayTimeSec_dub(DLSTTS* s, NLPE_Context* c, int hour, const std::string& mins, const std::string& secs) {
  sayMinutesSeconds(s, c, hour, mins, secs, true);
}

// The link of minutes without seconds; minutes only at the end of a range ("10-12:30") take it from the
// end.
void sayMinutesLink(DLSTTS* s, NLPE_Context* c, const TimeParts& t) {
  const bool endOnly = t.minutes.empty();
  if (timeValue(endOnly ? t.hour2 : t.hour) != 0)
    sayKey_dad(s, c, timeValue(endOnly ? t.minutes2 : t.minutes) > 0 ? "P#HR#HM" : "P#HR#HM0");
}

void SayTimeMin_dun(DLSTTS* s, NLPE_Context* c, const TimeParts& t) {
  sayMinutesLink(s, c, t);
  if (timeValue(t.minutes2) != 0) {
    sayKey_dad(s, c, "P#TI#MIN" + t.minutes2);
    sayKey_dad(s, c, "P#HR#MINUTES");
  } else if (!t.hour2.empty()) {
    sayKey_dad(s, c, "P#HR#MINUTES");
  } else {
    // A lone time: 10:30 says P#HR#HM, P#TI#MIN30 and P#HR#MINUTES. Zero minutes keep the noun
    // here, unlike in SayTimeMin_dub.
    sayKey_dad(s, c, "P#TI#MIN" + t.minutes);
    sayKey_dad(s, c, "P#HR#MINUTES");
  }
}

void SayTimeMin_dub(DLSTTS* s, NLPE_Context* c, const TimeParts& t) {
  sayMinutesLink(s, c, t);
  const int minutes = timeValue(t.minutes), minutes2 = timeValue(t.minutes2);
  if (minutes2 != 0) {
    sayKey_dad(s, c, "P#TI#MIN" + t.minutes2);
  } else if (t.hour2.empty()) {
    sayKey_dad(s, c, "P#TI#MIN" + t.minutes);
  }
  // For a lone 10:00 the Flemish wording stops at P#TI#MIN00; 10:30 closes with the noun.
  if ((minutes != 0 && t.minutes2.empty()) || minutes2 != 0) sayKey_dad(s, c, "P#HR#MINUTES");
}

// The unit word of a time of hours alone, then the morning and afternoon marks as one key.
void SayTimeAfter_dun(DLSTTS* s, NLPE_Context* c, const TimeParts& t) {
  if (t.minutes.empty() && t.minutes2.empty() && t.seconds.empty() && !t.unit.empty()) {
    sayKey_dad(s, c, "P#HR#" + sayLower_dad(c, t.unit));
  }
  if (!t.further1.empty() || !t.further2.empty()) {
    sayKey_dad(s, c, std::string("P#HR#") + (t.further1.empty() ? "" : "am") + (t.further2.empty() ? "" : "pm"));
  }
}

}  // namespace

int sayTimeWith_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const DutchReaders& readers) {
  if (!s || !c || !wi) return readers.flemish ? 0 : 1;
  TimeParts t;
  sayTimeParts_dad(c, wi, &t);
  const std::string& am = t.further1;
  const std::string& pm = t.further2;
  const auto valueOf = [](const std::string& digits) { return digits.empty() ? 0 : sayValue_dad(digits); };
  const int hour = valueOf(t.hour), hour2 = valueOf(t.hour2), minutes = valueOf(t.minutes);
  const int minutes2 = valueOf(t.minutes2);
  // A range's start with seconds says its whole time before the hyphen ("10:15:30-12"); seconds matched
  // after the second hour go with the end's minutes ("10-12:30:15").
  const bool startSeconds = !t.hour2.empty() && !t.seconds.empty() && !t.secondsEnd;
  const auto saySeconds = [&](int hourValue, const std::string& mins) {
    if (readers.flemish) {
      SayTimeSec_dub(s, c, hourValue, mins, t.seconds);
    } else {
      SayTimeSec_dun(s, c, hourValue, mins, t.seconds);
    }
  };
  // Noon and midnight stand only for a lone time: "12.00-14.00" keeps its range.
  if (minutes == 0 && t.hour2.empty()) {
    // An hour of 0 also stands for a missing hour, hence the test on the text. When the key says
    // nothing, the time is read in the ordinary way below.
    if (!t.hour.empty() && hour == 0 && t.seconds.empty() && sayKey_dad(s, c, "P#HR#MIDNIGHT") > 0) return 0;
    // A mark or a unit rules noon out; 12:00 pm is read as an hour.
    if (hour == 12 && t.seconds.empty() && am.empty() && pm.empty() && t.unit.empty() &&
        sayKey_dad(s, c, "P#HR#NOON") > 0)
      return 0;
  }
  if (!t.hour.empty()) sayKey_dad(s, c, "P#TI#HOUR" + t.hour);
  if (!t.hour2.empty()) {
    if (startSeconds) {
      // 10:15:30-12:45 says the start down to its seconds, the hyphen, P#TI#HOUR12 and, in the
      // block below, P#HR#HM, P#TI#MIN45 and the noun.
      saySeconds(hour, t.minutes);
    } else {
      SayTimeHour2_dun(s, c, t);
    }
    sayKey_dad(s, c, "P#HR#HYPHEN");
    sayKey_dad(s, c, "P#TI#HOUR" + t.hour2);
  }
  if (startSeconds) {
    if (!t.minutes2.empty()) {
      if (hour2 != 0) sayKey_dad(s, c, minutes2 > 0 ? "P#HR#HM" : "P#HR#HM0");
      sayKey_dad(s, c, "P#TI#MIN" + t.minutes2);
      sayKey_dad(s, c, "P#HR#MINUTES");
    }
  } else if (!t.seconds.empty()) {
    // In 10-12:30:15 the seconds go with hour 12 and minutes 30; in a lone 10:15:30 with hour 10
    // and minutes 15.
    saySeconds(t.secondsEnd ? hour2 : hour, t.secondsEnd ? t.minutes2 : t.minutes);
  } else if (!t.minutes.empty() || !t.minutes2.empty()) {
    if (readers.flemish) {
      SayTimeMin_dub(s, c, t);
    } else {
      SayTimeMin_dun(s, c, t);
    }
  }
  SayTimeAfter_dun(s, c, t);
  return 0;
}

int sayTime_dun(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTimeWith_dun(s, c, wi, kDutchReaders); }

// The uses above rely on the extern declaration in the header, which also gives this const
// external linkage; without it the object would be local to its source file.
const DutchReaders kDutchReaders = {sayNumtoPho_dun, sayYear_dun, false};

}  // namespace speech
