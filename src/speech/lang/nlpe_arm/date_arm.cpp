// The Arabic date reader: Gregorian and Hegira dates, a plain day-month-year in the default order, every
// other arrangement through the date builder in an order chosen by where the parts stand.
#include <cstring>
#include <functional>
#include <string>

#include "lang/common/DateReader.h"
#include "lang/common/Frames.h"
#include "lang/common/NumberSteps.h"
#include "lang/nlpe_arm/nlpe_arm.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

constexpr std::uint8_t kFiller = 39;
constexpr std::uint8_t kMonthWord = 13;
constexpr unsigned char kEraGregorian = 0xE3;
constexpr unsigned char kEraHegira = 0xE5;

// An absent piece gives an empty string. With blanksJoined, a name of several words becomes one
// text joined by underscores.
std::string textField(NLPE_Context* c, const Piece& p, bool blanksJoined) {
  if (!p.present) return "";
  std::string out = lang::caseMapped(c, p.text);
  if (blanksJoined)
    for (char& ch : out)
      if (ch == ' ') ch = '_';
  return out;
}

int at(const Piece& p) { return p.present ? p.start : -1; }

}  // namespace

// The rules are tried from the top and the first match decides. Day 0, month 3, year 6 gives
// "1302"; month 0, day 3, year 6 gives "1402"; month name 0, day 5, weekday 8 without a year falls
// through to "4102".
const char* armDateOrder(const ArmDateLayout& l) {
  // An absent part stands at 0 in every comparison.
  const auto pos = [](int p) { return p < 0 ? 0 : p; };
  const bool day = l.day >= 0, weekday = l.weekday >= 0, month = l.month >= 0, name = l.monthName >= 0,
             text = l.text >= 0, year = l.year >= 0;
  const int d = pos(l.day), w = pos(l.weekday), m = pos(l.month), n = pos(l.monthName), t = pos(l.text),
            y = pos(l.year);
  const bool monthAfterDay = day && month && m >= d;
  bool lastRule = false;
  // A weekday at or after the numeric month skips the middle rules, leaving the choice to the last
  // test.
  if (weekday && month && w >= m) {
    if (monthAfterDay) return "1302";
    lastRule = true;
  }
  if (!lastRule) {
    if (!weekday || ((!name || w < n) && (!text || w < t))) {
      if (monthAfterDay) return "1302";
      if (!name || n < d || !day) {
        // A day with a text at or after it returns nothing here; the last test then gives "1302".
        if (text && t >= d) {
          if (!day) return "1402";
        } else if (!day || d < y || !year) {
          return "1402";
        }
      }
    }
    // Reached with a numeric month after the day when the weekday stands at or after the month
    // name or the text.
    if (monthAfterDay) return "1302";
  }
  if (day && ((name && n >= d) || (text && t >= d) || ((!text || t < d) && year && d >= y))) return "1302";
  return "4102";
}

namespace {

// A date in digits; the Hegira calendar has its own month names.
void DateDefault_arm(NLPE_Context* c, DLSTTS* s, const lang::DateField& day, const lang::DateField& month, bool hegira,
                     const std::function<void()>& years) {
  lang::NumericDateRules rules;
  if (hegira) rules.keys.month = "P#DA#MONTHHEGIRE#";
  // The years go in as a callback, so the shared reader can say a single year or a range without
  // knowing which it is.
  rules.year = years;
  lang::sayNumericDate(c, s, day, month, rules);
}

}  // namespace

// Collects the pieces, settles the calendar, then takes one of three ways: plain number reading
// for values off the calendar, the date builder for arranged dates, or the shared numeric reader.
// The calendar comes first because the full years and the month keys depend on it.
int sayDate_arm(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  Piece day = piece(c, wi, 0), month = piece(c, wi, 4);
  // A day or month without a digit is no day or month (a token without pieces is all "day").
  for (Piece* p : {&day, &month})
    if (p->present && lang::digitsOnly(c, p->text).empty()) *p = Piece{};
  const Piece weekday = piece(c, wi, 2), monthName = piece(c, wi, 6), further = piece(c, wi, 18),
              text = piece(c, wi, 24), range1 = piece(c, wi, 12), range2 = piece(c, wi, 14);
  Piece year = piece(c, wi, 8);
  if (!year.present) year = piece(c, wi, 10);
  // The length bounds the copy, as the text may run on past the token; a length of zero or less
  // gives an empty token.
  const std::string token = wi->text ? std::string(wi->text, strnlen(wi->text, wi->length > 0 ? wi->length : 0)) : "";

  // The era letter after the year: the rest of the token is its key, the Hegira letter switches calendars.
  std::string era;
  bool hegira = false;
  // Piece positions count from the same origin as wi->first, so a year at 16 in a token starting
  // at 10 is searched from index 6. Without a year the whole token is searched.
  const std::size_t from =
      year.present && year.start > wi->first ? static_cast<std::size_t>(year.start - wi->first) : 0;
  for (std::size_t i = from; i < token.size(); ++i) {
    const auto ch = static_cast<unsigned char>(token[i]);
    if (ch == kEraGregorian || ch == kEraHegira) {
      era = "P#DA#" + token.substr(i);
      hegira = ch == kEraHegira;
      break;
    }
  }
  // A token of era letters alone has no date parts and would count as arranged; this flag sends it
  // to the default path, where its era key is said.
  const bool markerOnly = !token.empty() && token.find_first_not_of("\xE5\xE3") == std::string::npos;

  const std::string dd = day.present ? lang::two(lang::digitsOnly(c, day.text)) : "";
  const std::string mm = month.present ? lang::two(lang::digitsOnly(c, month.text)) : "";
  // Decided before anything is said, so the token is not read twice.
  if (lang::offCalendar(wi, {dd}, {mm})) return sayTokenNumbers(s, c, wi);
  const std::string day2 = day.present ? lang::digitsOnly(c, secondPiece(c, wi, 0)) : "";
  const std::string month2 = month.present ? secondPiece(c, wi, 4) : "";
  // Must follow the era search, since the century added to a short year depends on hegira.
  const auto fullYear = [&](const Piece& p) {
    return p.present ? armYear(lang::digitsOnly(c, p.text), hegira) : std::string();
  };
  const std::string y = fullYear(year), y1 = fullYear(range1), y2 = fullYear(range2);
  const std::string wd = textField(c, weekday, false), name = textField(c, monthName, true),
                    w3 = textField(c, text, false), w5 = textField(c, further, false);

  const auto sayYears = [&] {
    if (!y.empty()) sayYear_arm(c, s, y);
    // A range is said only when both of its years are there; half a range is left out.
    if (!y1.empty() && !y2.empty()) {
      sayYear_arm(c, s, y1);
      say(c, s, "P#DA#HYPHENYEAR", kFiller);
      sayYear_arm(c, s, y2);
    }
  };

  // Only a numeric day and month with no second day and none of the other texts counts as plain.
  const bool arranged = weekday.present || monthName.present || text.present || further.present || !day.present ||
                        !month.present || !day2.empty();
  if (arranged && !markerOnly) {
    const ArmDateLayout layout{at(day), at(weekday), at(month), at(monthName), at(text), at(year)};
    const char* order = armDateOrder(layout);
    const std::string endMonth = lang::digitsOnly(c, month2);
    // Days 3 to 5 with months 4 to 6 are said as day 3, month 04, day 5, month 06, so each day is
    // followed by its month.
    if (std::string(order) == "1302" && day.present && !day2.empty() && month.present && !endMonth.empty()) {
      // A day range across two months: each day with its own month.
      lang::dateItems(c, s, "130", dd, wd, day2, w3, name, w5);
      say(c, s, "P#DA#2NDEXTRA", kFiller);
      say(c, s, "P#DA#MONTH#" + mm, kNumberWord);
      lang::dateItems(c, s, "2", dd, wd, day2, w3, name, w5);
      say(c, s, "P#DA#2NDEXTRA", kFiller);
      say(c, s, "P#DA#MONTH#" + lang::two(endMonth), kNumberWord);
      // Blank arguments stand for the parts already said above; only the month name and the
      // further text are passed on.
      lang::dateItems(c, s, "45", "", "", "", "", name, w5);
      sayYears();
      return 0;
    }
    lang::dateItems(c, s, order, dd, wd, day2, w3, name, w5);
    if (std::string(order) == "1302") {
      if (day.present && (month.present || monthName.present)) say(c, s, "P#DA#2NDEXTRA", kFiller);
      if (month.present && month2.empty()) say(c, s, "P#DA#MONTH#" + mm, kNumberWord);
      // Items 4 and 5 are not in "1302", so they follow in a call of their own, after the numeric
      // month.
      lang::dateItems(c, s, "45", "", "", "", "", name, w5);
    }
    sayYears();
    return 0;
  }
  DateDefault_arm(c, s, lang::dateField(day.present, dd), lang::dateField(month.present, mm), hegira, sayYears);
  // The era key comes last because sayNumericDate has been handed the years to say before it
  // returns.
  if (!era.empty()) say(c, s, era);
  return 0;
}

}  // namespace speech
