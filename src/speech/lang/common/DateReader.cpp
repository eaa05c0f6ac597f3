/*
 * Turns the pieces of a date into spoken keys and settles what a reader must know first: whether a
 * field fits the calendar, which part leads, and how bare text splits into digit runs. The piece
 * form of sayNumericDate cleans and pads its fields, then hands them to the field form, which
 * fixes the order of the words and leaves the year to a callback. No state is kept between calls,
 * so the order of the spoken words is simply the order of the calls.
 */
#include "lang/common/DateReader.h"

#include "lang/common/KeyReader.h"
#include "lang/common/SayKey.h"
#include "nlp/nlpe/DLSTTS.h"

namespace speech::lang {

bool offCalendar(const NLPE_WordIn* wi, std::initializer_list<std::string> days,
                 std::initializer_list<std::string> months) {
  if (!wi || !wi->match) return false;
  const auto outside = [](const std::string& text, std::int64_t most) {
    // Text without a digit, empty text included, is passed over, so only a written number can be
    // off the calendar: "32" fails as a day, "0" as a month.
    if (text.find_first_of("0123456789") == std::string::npos) return false;
    const std::int64_t v = valueOf(text);
    return v < 1 || v > most;
  };
  for (const std::string& d : days) {
    if (outside(d, 31)) return true;
  }
  for (const std::string& m : months) {
    if (outside(m, 12)) return true;
  }
  return false;
}

void sayNumericDate(NLPE_Context* c, DLSTTS* s, const DateField& day, const DateField& month,
                    const NumericDateRules& rules) {
  const NumericDateKeys& k = rules.keys;
  if (day) {
    if (k.opening) say(c, s, k.opening, k.filler);
    if (rules.day) {
      rules.day(*day);
    } else {
      say(c, s, "P#DA#DAY#" + *day, k.day);
    }
  }
  if (month) {
    if (rules.link) {
      rules.link(*month);
    } else if (k.link) {
      say(c, s, k.link, k.linkNature);
    }
    say(c, s, k.month + *month, k.monthNature);
  }
  // The closing word needs a day or a month before it, but the year callback runs regardless, so
  // it must check for itself whether there is a year.
  if (k.closing && (day || month)) say(c, s, k.closing, k.filler);
  if (rules.year) rules.year();
}

void sayNumericDate(NLPE_Context* c, DLSTTS* s, const Piece& day, const Piece& month, const Piece& year,
                    const std::function<void(const std::string& year)>& sayYear) {
  NumericDateRules rules;
  // The captures by reference hold because the rules are used up before this function returns.
  rules.year = [&] {
    if (year.present) sayYear(centuryYear(digitsOnly(c, year.text)));
  };
  const auto field = [&](const Piece& p) { return dateField(p.present, format2(digitsOnly(c, p.text))); };
  sayNumericDate(c, s, field(day), field(month), rules);
}

// MonthNameFirst can only result when there is a weekday: without one step5 decides, and its
// detour through step2 meets the same tests again and ends in DayFirst. WeekdayFirst is also
// step5's fallback, whether or not a weekday is present.
DateArrangement dateArrangement(const Piece& day, const Piece& weekday, const Piece& month, const Piece& monthName,
                                const Piece& secondName, const Piece& year) {
  using A = DateArrangement;
  const auto step4 = [&] {
    return atOrAfter(monthName, day) || atOrAfter(secondName, day) || atOrAfter(day, year) ? A::DayFirst
                                                                                           : A::MonthNameFirst;
  };
  const auto step3 = [&] { return atOrAfter(month, day) ? A::DayFirst : step4(); };
  const auto step2 = [&] { return month.present ? step3() : step4(); };
  const auto step5 = [&] {
    if (atOrAfter(month, day)) return A::DayFirst;
    if (atOrAfter(monthName, day) || atOrAfter(secondName, day) || atOrAfter(day, year)) return step2();
    return A::WeekdayFirst;
  };
  if (!weekday.present) return step5();
  if (month.present && atOrAfter(weekday, month)) return step3();
  if (atOrAfter(weekday, monthName) || atOrAfter(weekday, secondName)) return step2();
  return step5();
}

std::array<Piece, 3> numericDateRuns(const std::string& text, std::int32_t start) {
  std::array<Piece, 3> runs;
  for (Piece& p : runs) p.start = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size() && n < runs.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      if (runs[n].text.empty()) runs[n].start = start + static_cast<std::int32_t>(i);
      runs[n].text += text[i];
      runs[n].present = true;
    } else if (!runs[n].text.empty()) {
      // Moves on only from a run that has digits, so neighbouring separators open no empty run:
      // "1. 5. 1999" at start 7 gives "1" at 7, "5" at 10 and "1999" at 13.
      ++n;
    }
  }
  return runs;
}

std::string centuryYear(const std::string& digits) {
  const std::string y = digits.size() > 4 ? digits.substr(digits.size() - 4) : digits;
  // The tens digit alone picks the century: "49" becomes "2049", "50" becomes "1950". Empty input
  // comes back empty.
  if (y.size() == 2) return (y[0] < '5' ? "20" : "19") + y;
  if (y.size() == 1 || y.size() == 3) return std::string(4 - y.size(), '0') + y;
  return y;
}

void sayDateYears(NLPE_Context* c, DLSTTS* s, const Piece& year, const Piece& first, const Piece& last, bool twoMonths,
                  const std::function<void(const std::string& year)>& sayYear) {
  // Years go to the callback as written, without centuryYear.
  if (year.present) sayYear(year.text);
  if (!first.present || !last.present || twoMonths) return;
  sayYear(first.text);
  say(c, s, "P#DA#HYPHENYEAR");
  sayYear(last.text);
}

}  // namespace speech::lang
