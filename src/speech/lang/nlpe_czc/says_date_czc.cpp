// The Czech date reader. A case-governing word before the date ("od", "dne", ...) chooses, through the
// voice's "P#DA#CASE#" entries, the nominative keys of the weekday and the days.
//
// The pieces by entry: 0 the day, 1 the weekday, 2 the month name, 3 the month in digits (a second
// month as its second piece), 4 the year, 5 the year in its other form, 6 and 7 the two years of a range,
// 8 the case-governing word, 9 a further word, 10 the marker of a second day; the second day is the
// day's second piece.
//
// Which order the words take:
//   - a day that isn't preceded by the month name: weekday, day, second day, then the month (its
//     digits, or its name) and the further word ("day first");
//   - otherwise, a weekday before the month name (or without one): weekday, month name, day, second day;
//   - otherwise the month name first: month name, weekday, day, second day.
// A date of digits alone (day and month, maybe a year; no range) reads in the plain order with its fillers.
#include <climits>
#include <string>

#include "lang/common/DateReader.h"
#include "lang/common/Frames.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

enum DateEntry { kDay, kWeekday, kMonthName, kMonth, kYear, kYearOther, kYearFrom, kYearTo, kCase, kFurther, kMarker };

constexpr std::uint8_t kFiller = 39;
constexpr std::uint8_t kListWord = 13;

// The chunk arrives lower-cased: a Roman month is compared in capitals.
std::string month2(const std::string& text) {
  std::string upper = text;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  char out[3];
  format2DigitsRoman(upper.c_str(), out);
  return out;
}

std::int32_t at(const Piece& p) { return p.present ? p.start : 0; }

// A two-digit year gets its century; a shorter one is padded.
std::string fullYear(const std::string& digits) {
  if (digits.size() == 2) return (digits[0] >= '5' ? "19" : "20") + digits;
  if (digits.size() < 4) return std::string(4 - digits.size(), '0') + digits;
  return digits;
}

struct Reader {
  NLPE_Context* c;
  DLSTTS* s;
  bool nominative = false;

  void day(const std::string& dd) {
    if (!dd.empty()) say(c, s, (nominative ? "P#DA#DAYNOM#" : "P#DA#DAY#") + lang::two(dd), kNumberWord);
  }
  void weekday(const Piece& w) {
    if (w.present) say(c, s, (nominative ? "P#DA#NOM#" : "P#DA#") + w.text);
  }
  void secondDay(const std::string& dd, bool marker) {
    if (dd.empty()) return;
    say(c, s, marker ? "P#DA#HYPHENDAY2" : "P#DA#HYPHENDAY");
    day(dd);
  }
  void sayYear_czc(const std::string& digits) {
    if (!digits.empty()) Year_czc(fullYear(digits));
  }
  // Four digits by their century, else (or when the voice lacks its words) a whole number.
  void Year_czc(const std::string& y) {
    if (y.size() == 4 && lang::sayYearByCentury(y, {kNumberWord, "P#NU#CHIFF2PS#", kListWord}, lang::sayerOf(c, s)))
      return;
    sayNumtoPho_czc(c, s, y, '_', 0);
  }
};

}  // namespace

namespace {

// A date in digits: the day in the case the date asks for, the month by number, the year.
void sayDate_default_czc(Reader& r, const std::string& day, const std::string& month, const std::string& year) {
  lang::NumericDateRules rules;
  rules.day = [&](const std::string& dd) { r.day(dd); };
  rules.year = [&] { r.sayYear_czc(year); };
  lang::sayNumericDate(r.c, r.s, day, month, rules);
}

}  // namespace

int sayDate_czc(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  Piece e[kMarker + 1];
  for (int k = 0; k <= kMarker; ++k) e[k] = piece(c, wi, k);
  for (const int k : {kWeekday, kMonthName, kCase, kFurther}) {
    e[k].text = lang::caseMapped(c, e[k].text);
    for (char& ch : e[k].text)
      if (ch == ' ') ch = '_';
  }
  const Piece &D = e[kDay], &W = e[kWeekday], &MN = e[kMonthName], &M = e[kMonth], &X = e[kCase], &F = e[kFurther];
  const std::string dd = lang::digitsOnly(c, D.text), dd2 = lang::digitsOnly(c, secondPiece(c, wi, kDay));
  const std::string month = M.present ? month2(M.text) : "";
  const std::string endMonth = secondPiece(c, wi, kMonth);
  const bool secondMonth = !endMonth.empty();
  const std::string y = lang::digitsOnly(c, e[kYear].present ? e[kYear].text : e[kYearOther].text);
  const std::string y1 = lang::digitsOnly(c, e[kYearFrom].text), y2 = lang::digitsOnly(c, e[kYearTo].text);
  if (lang::offCalendar(wi, {dd, dd2}, {M.text, endMonth})) return sayTokenNumbers(s, c, wi);
  Reader r{c, s};
  if (X.present) {
    say(c, s, "P#DA#" + X.text);
    std::uint8_t kase = 0;
    r.nominative = FindCasFromDico(c, ("P#DA#CASE#" + X.text).c_str(), &kase) == 1 && kase == 'n';
  }
  const bool textual = W.present || MN.present || X.present || F.present;
  if (!textual && dd2.empty() && D.present && M.present && !secondMonth && y1.empty()) {
    // The plain order of a date in digits.
    sayDate_default_czc(r, dd, month, y);
    return 0;
  }
  const bool marker = e[kMarker].present;
  if (D.present && !dd2.empty() && M.present && secondMonth && (!MN.present || at(MN) >= at(D))) {
    // A day range across two months: each day with its own month.
    r.weekday(W);
    r.day(dd);
    say(c, s, "P#DA#2NDEXTRA", kFiller);
    say(c, s, "P#DA#MONTH#" + month, kNumberWord);
    r.secondDay(dd2, marker);
    say(c, s, "P#DA#2NDEXTRA", kFiller);
    say(c, s, "P#DA#MONTH#" + month2(endMonth), kNumberWord);
    if (MN.present) say(c, s, "P#DA#" + MN.text, kListWord);
    if (F.present) say(c, s, "P#DA#" + F.text);
  } else if (D.present && (!MN.present || at(MN) >= at(D))) {
    r.weekday(W);
    r.day(dd);
    r.secondDay(dd2, marker);
    if (D.present && (M.present || MN.present)) say(c, s, "P#DA#2NDEXTRA", kFiller);
    if (M.present && !secondMonth) say(c, s, "P#DA#MONTH#" + month, kNumberWord);
    if (MN.present) say(c, s, "P#DA#" + MN.text, kListWord);
    if (F.present) say(c, s, "P#DA#" + F.text);
  } else {
    const bool weekdayFirst = W.present && (!MN.present || at(W) < at(MN));
    if (weekdayFirst) r.weekday(W);
    if (MN.present) say(c, s, "P#DA#" + MN.text, kListWord);
    if (!weekdayFirst) r.weekday(W);
    r.day(dd);
    r.secondDay(dd2, marker);
    if (M.present && !secondMonth) say(c, s, "P#DA#MONTH#" + month, kNumberWord);
    if (F.present) say(c, s, "P#DA#" + F.text);
  }
  if (!y.empty()) {
    r.sayYear_czc(y);
  } else if (!y1.empty() && !y2.empty()) {
    r.sayYear_czc(y1);
    say(c, s, "P#DA#HYPHENYEAR");
    r.sayYear_czc(y2);
  }
  return 0;
}

}  // namespace speech
