// The Spanish date reader: the parts of a date token said in a fixed order chosen by which parts are
// there and where they stand, whatever the order of the written date.
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/support/BBANSI.h"
#include "lang/common/DateReader.h"
#include "lang/common/Piece.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

// Copies the piece into the result and frees the original at once, so callers own nothing. A part
// whose entry did not match keeps start and end at -1 and there false; an empty match still counts
// as there.
SpsDatePart spsDatePart(NLPE_Context* c, NLPE_WordIn* wi, int entry) {
  SpsDatePart p;
  std::int32_t start = 0;
  char* text = spsPiece(c, wi, entry, &start);
  if (!text) return p;
  p.text = text;
  p.start = start;
  p.end = start + static_cast<std::int32_t>(p.text.size());
  p.there = true;
  spsFree(c, text);
  return p;
}

// Gives no part when the first one is missing, so a range end never stands without its start. The
// end offset stays at -1 here, since the text may have been reduced to digits.
SpsDatePart spsSecondDatePart(NLPE_Context* c, NLPE_WordIn* wi, const SpsDatePart& first, int entry, bool digits) {
  SpsDatePart p;
  if (!first.there) return p;
  std::int32_t start = 0;
  char* text = spsSecondPiece(c, wi, entry, &start);
  if (!text) return p;
  p.text = digits ? lang::digitsOnly(c, text) : std::string(text);
  p.start = start;
  p.there = true;
  spsFree(c, text);
  return p;
}

namespace {

// Keys live in a 32-byte buffer: a longer one makes no word rather than a cut one.
constexpr std::size_t kMaxKey = 31;

bool say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature) {
  // With the five characters of "P#DA#", a weekday or month name may have at most 26 before its
  // word is dropped.
  if (key.size() > kMaxKey) return false;
  return creatNumItem(c->layerArena, c, s, key.c_str(), nature) > 0;
}

using Part = SpsDatePart;

// Both comparisons are false when either part is missing, so an absent part never decides the
// order; equal positions satisfy both.
bool atOrAfter(const Part& a, const Part& b) { return a.there && b.there && a.start >= b.start; }
bool atOrBefore(const Part& a, const Part& b) { return a.there && b.there && a.start <= b.start; }

using lang::digitsOnly;

Part piece(NLPE_Context* c, NLPE_WordIn* wi, int entry) { return spsDatePart(c, wi, entry); }

// The end of a range: the part's sub-match matched a second time, its digits only.
Part secondPart(NLPE_Context* c, NLPE_WordIn* wi, const Part& first, int entry) {
  return spsSecondDatePart(c, wi, first, entry, true);
}

void convert(const NLPE_Context* c, Part* p) {
  // Converted in place, because these texts become part of the lookup keys.
  if (p->there) BB_convertZstring(c->charVectors, p->text.data());
}

// The date words in the order of the digits of the order string.
void dateItems(NLPE_Context* c, DLSTTS* s, const char* order, const Part& day, const Part& weekday, const Part& day2,
               const Part& w3, const Part& w4, const Part& w5, char dayBuffer[3]) {
  // Digits stand for day (0), weekday (1), second day (2) and w3 to w5 (3 to 5); missing parts are
  // skipped.
  for (const char* o = order; *o; ++o) {
    switch (*o) {
      case '0':
        if (day.there) say(c, s, std::string("P#DA#DAY#") + dayBuffer, SAYS_NATURE_NUMBER);
        break;
      case '1':
        if (weekday.there) say(c, s, "P#DA#" + weekday.text, SAYS_NATURE_NUMBER);
        break;
      case '2':
        if (day2.there) {
          // The second day overwrites the caller's dayBuffer, so an order string, or a series of
          // calls sharing the buffer, must say 0 before 2; otherwise the first day would be read
          // with the second day's number.
          format2Digits(day2.text.c_str(), dayBuffer);
          say(c, s, "P#DA#HYPHENDAY", 0);
          say(c, s, std::string("P#DA#DAY#") + dayBuffer, SAYS_NATURE_NUMBER);
        }
        break;
      case '3':
      case '4':
      case '5': {
        const Part& w = *o == '3' ? w3 : *o == '4' ? w4 : w5;
        if (w.there) say(c, s, "P#DA#" + w.text, 0);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

// Numeric dates only: null day or month is passed on as an absent field, and a year is first
// brought to its four-character form.
int sayDate_default_sps(DLSTTS* s, NLPE_Context* c, const char* day, const char* month, const char* year, int flags) {
  if (!s || !c) return 1;
  char four[5] = {};
  if (year) sayDateGen4Digit_sps(c, year, four);
  lang::NumericDateRules rules;
  // The callback refers to local variables, so it is valid only while this function runs;
  // sayNumericDate is called before they go out of scope.
  rules.year = [&] {
    if (year) sayYear_sps(s, c, four, flags);
  };
  lang::sayNumericDate(c, s, lang::dateField(day != nullptr, day ? day : ""),
                       lang::dateField(month != nullptr, month ? month : ""), rules);
  return 0;
}

// Collects the parts first and then picks one of several spoken orders. The positions used for
// that choice are recorded with each part, so cleaning the texts below does not disturb them.
// Returns 1 for missing input and 0 once a date was read.
int sayDateWith_sps(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, NumericDateReader_sps numeric) {
  if (!s || !c || !wi || !wi->match) return 1;
  Part day = piece(c, wi, 0);
  Part weekday = piece(c, wi, 2);
  Part month = piece(c, wi, 4);
  Part monthName = piece(c, wi, 6);
  Part monthName2 = piece(c, wi, 18);
  Part name = piece(c, wi, 24);
  Part year = piece(c, wi, 8);
  // The year may match under either of two entries; the second is tried when the first is missing
  // or empty.
  if (!year.there || year.text.empty()) year = piece(c, wi, 10);
  Part rangeYear1 = piece(c, wi, 12);
  Part rangeYear2 = piece(c, wi, 14);
  const Part day2 = secondPart(c, wi, day, 0);
  const Part month2 = secondPart(c, wi, month, 4);
  // This must come before the first spoken item, because the whole token is then read as plain
  // numbers instead.
  if (lang::offCalendar(wi, {day.text, day2.text}, {month.text, month2.text})) return sayTokenNumbers(s, c, wi);
  if (day.there) day.text = digitsOnly(c, day.text);
  for (Part* p : {&year, &rangeYear1, &rangeYear2}) {
    if (p->there) p->text = digitsOnly(c, p->text);
  }
  for (Part* p : {&weekday, &monthName, &monthName2, &name}) convert(c, p);
  char dayText[3] = {};
  format2Digits(day.text.c_str(), dayText);
  // The chunk copy is lower case; Roman numerals are matched in capitals.
  std::string roman = month.text;
  for (char& ch : roman) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  char monthText[3] = {};
  // A month written "xii" arrives here as "XII", while digits pass through the loop above
  // unchanged.
  format2DigitsRoman(roman.c_str(), monthText);

  // A bare day and month, with or without a year, goes to the numeric reader, which the variant
  // modules can replace; a weekday, month name, second day or year range keeps the date here.
  if (day.there && month.there && !weekday.there && !monthName.there && !monthName2.there && !day2.there &&
      !rangeYear1.there && !rangeYear2.there) {
    numeric(s, c, dayText, monthText, year.there ? year.text.c_str() : nullptr, 0);
    return 0;
  }
  const bool monthAfterDay = atOrAfter(month, day) || atOrAfter(monthName, day) || atOrAfter(monthName2, day);
  // The day-first order also applies when the year stands before the day, even if no month follows
  // the day.
  if (day.there && (monthAfterDay || atOrBefore(year, day))) {
    if (day2.there && month.there && month2.there) {
      // A day range across two months: each day with its own month.
      char endMonth[3] = {};
      format2Digits(month2.text.c_str(), endMonth);
      // For "28/2-3/3" this says day 28, then month 2, then the hyphen with day 3, then month 3.
      // Splitting the order string lets the first month come between the two days.
      dateItems(c, s, "130", day, weekday, day2, name, monthName, monthName2, dayText);
      say(c, s, "P#DA#2NDEXTRA", 0);
      say(c, s, std::string("P#DA#MONTH#") + monthText, SAYS_NATURE_NUMBER);
      dateItems(c, s, "2", day, weekday, day2, name, monthName, monthName2, dayText);
      say(c, s, "P#DA#2NDEXTRA", 0);
      if (!month2.text.empty()) say(c, s, std::string("P#DA#MONTH#") + endMonth, SAYS_NATURE_NUMBER);
    } else {
      // Both days come before the single month they share, as in a range of days within one month.
      dateItems(c, s, "1302", day, weekday, day2, name, monthName, monthName2, dayText);
      if (month.there || monthName.there || monthName2.there) say(c, s, "P#DA#2NDEXTRA", 0);
      if (month.there && !month2.there) say(c, s, std::string("P#DA#MONTH#") + monthText, SAYS_NATURE_NUMBER);
    }
    if (monthName.there) {
      say(c, s, "P#DA#" + monthName.text, 0);
      if (year.there) say(c, s, "P#DA#3RDEXTRA", 0);
    }
    // The else further down belongs to this test, so the year is read once in this arm, whether or
    // not there is a second month name.
    if (monthName2.there) {
      say(c, s, "P#DA#" + monthName2.text, 0);
      if (year.there) {
        say(c, s, "P#DA#3RDEXTRA", 0);
        sayYear_sps(s, c, year.text.c_str(), 0);
      }
    } else if (year.there) {
      sayYear_sps(s, c, year.text.c_str(), 0);
    }
  } else if (weekday.there &&
             (atOrBefore(month, weekday) || atOrBefore(monthName, weekday) || atOrBefore(monthName2, weekday))) {
    // A month standing before the weekday: its name is said first, then the weekday and the days.
    dateItems(c, s, "4102", day, weekday, day2, name, monthName, monthName2, dayText);
    if (year.there) sayYear_sps(s, c, year.text.c_str(), 0);
  } else {
    // The remaining cases, including a date without a day. The order is split so that the joining
    // word directly follows the month name; with no day, "02" adds nothing and the year comes
    // next.
    dateItems(c, s, "14", day, weekday, day2, name, monthName, monthName2, dayText);
    if (monthName.there && year.there) say(c, s, "P#DA#3RDEXTRA", 0);
    dateItems(c, s, "02", day, weekday, day2, name, monthName, monthName2, dayText);
    if (year.there) sayYear_sps(s, c, year.text.c_str(), 0);
  }
  // A range of years is added after everything else, and only when both ends matched and there is
  // no second month.
  if (rangeYear1.there && rangeYear2.there && !month2.there) {
    sayYear_sps(s, c, rangeYear1.text.c_str(), 0);
    say(c, s, "P#DA#HYPHENYEAR", 0);
    sayYear_sps(s, c, rangeYear2.text.c_str(), 0);
  }
  return 0;
}

int sayDate_sps(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayDateWith_sps(s, c, wi, sayDate_default_sps); }

}  // namespace speech
