// The French readers: numbers, amounts of money, fractions, years, dates, times and telephone numbers
// become words of the voice's lexicon under "P#" keys. The pieces of a token come from its recognition
// match, by entry of the kind's list:
//   number     0 integer, 2 decimals, 4 ordinal marker, 6 currency, 8 unit, 10 second currency, 12 further
//   fraction   0 numerator, 2 denominator
//   telephone  0 word before, 2 the number, 4 word after, 6 extension
//   date       0 day, 2 weekday, 4 month number, 6 month name, 8 year, 12 and 14 the years of a range,
//              16 and 18 the day and month ending a range
//   time       0 hours, 2 minutes, 4 seconds, 6 hours ending a range, 8 morning mark, 10 afternoon mark
// A token without recorded pieces offers its whole text as entry 0.
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/support/BBANSI.h"
#include "lang/common/DatePieces.h"
#include "lang/common/DateReader.h"
#include "lang/common/FractionReader.h"
#include "lang/common/KeyReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/Natures.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/Piece.h"
#include "lang/common/ReversedNumber.h"
#include "lang/common/TimeReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

namespace {

using namespace lang::natures;

enum NumberType { kCardinal = 0, kOrdinal = 1, kDenominator = 5 };

using lang::Piece;

Piece pieceOf(NLPE_Context* c, const NLPE_WordIn* wi, int entry) {
  return lang::pieceAt(c, wi, entry, false, lang::Unmatched::WholeChunk);
}

// The entry's piece matched again later in the token (a range's end).
Piece secondPieceOf(NLPE_Context* c, const NLPE_WordIn* wi, int entry) { return lang::pieceAt(c, wi, entry, true); }

using lang::intOf;
using lang::oneOf;
constexpr auto two = lang::format2;

bool allZero(const std::string& t) { return t.find_first_not_of('0') == std::string::npos; }

struct Reader : lang::KeyReader {
  std::string mapped(std::string t) const {
    if (!c->charVectors || t.empty()) return t;
    std::vector<char> b(t.begin(), t.end());
    b.push_back(0);
    BB_convertZstring(c->charVectors, b.data());
    return b.data();
  }

  // ---- The integer reader ----
  int sayNumtoPho_frf(const std::string& text, int type) {
    const int before = made;
    const lang::ReversedNumber num(text);
    if (num.empty()) return 0;
    auto hundreds = [&](std::int32_t pos) {
      if (num.at(pos) != '0') say(std::string("P#NU#HUNDRED#") + num.at(pos), kNum);
    };
    // Billions.
    hundreds(11);
    if (num.at(11) != '0' || num.value(10, 9) != 0) {
      say("P#NU#CHIFF2PL#" + num.two(9), kNum);
      const auto t = num.value(10, 9);
      if (type == kCardinal || num.value(8, 0) != 0) {
        if (t != 0 && num.value(8, 6) != 0) {
          sayFirst({t == 1 ? "P#NU#BILLIONS" : "P#NU#BILLIONP", "P#NU#BILLION#BILLION"}, kNum);
        } else {
          say("P#NU#BILLION#BILLION", kNum);
        }
      } else if (type == 2) {
        sayFirst({"P#NU#BILLIONORDI", "P#NU#BILLORDI#BILLION"}, kNum);
      } else {
        say("P#NU#BILLORDI#BILLION", kNum);
      }
    }
    // Millions.
    hundreds(8);
    if (num.value(8, 6) != 0) {
      say("P#NU#CHIFF2PL#" + num.two(6), kNum);
      const auto t = num.value(7, 6);
      if (num.value(5, 0) == 0 && type != kCardinal) {
        if (type == 2) {
          sayFirst({"P#NU#MILLIONORDI", "P#NU#BILLORDI#MILLION"}, kNum);
        } else {
          say("P#NU#BILLORDI#MILLION", kNum);
        }
      } else if (t == 0) {
        say("P#NU#BILLION#MILLION", kNum);
      } else {
        sayFirst({t == 1 ? "P#NU#MILLIONS" : "P#NU#MILLIONP", "P#NU#BILLION#MILLION"}, kNum);
      }
    }
    // Thousands: one thousand alone is the thousand word alone.
    hundreds(5);
    if (num.value(5, 3) != 0) {
      const auto t = num.value(4, 3);
      if (t >= 2) {
        say("P#NU#CHIFF2PL#" + num.two(3), kNum);
      } else if (t == 1 && num.at(5) != '0') {
        say("P#NU#THOUSANDS1", kNum);
      }
      if (num.value(2, 0) != 0 || type == kCardinal) {
        say("P#NU#BILLION#THOUSAND", kNum);
      } else if (type == 2) {
        sayFirst({"P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND"}, kNum);
      } else {
        say("P#NU#BILLORDI#THOUSAND", kNum);
      }
    }
    // Units.
    if (lang::sayHundredOrOrdinal(*this, num, type, type != kCardinal, kNum)) return made - before;
    say((type != kCardinal ? "P#NU#CHIFFORDI#" : "P#NU#CHIFF2PL#") + num.two(0), kNum);
    return made - before;
  }

  // Leading zeros spelt, the rest read.
  void spelledZerosThenInteger(const std::string& digitsText, int type) {
    std::size_t i = 0;
    for (; i < digitsText.size() && digitsText[i] == '0'; ++i) spell('0');
    if (i < digitsText.size()) sayNumtoPho_frf(digitsText.substr(i), type);
  }

  void digitAlone(char d) {
    if (d == '0') {
      say("P#NU#ZERO", kNum);
    } else {
      say(std::string("P#NU#CHIFF2PS#0") + d, kNum);
    }
  }

  // ---- Numbers with decimals, money and units ----
  struct Amount {
    std::string integer, decimals, currency, second, unit;
    bool ordinal = false;
    bool hasDecimals = false;
    char separator = 0;
  };

  std::string currencyKey(const std::string& currency) const {
    return oneOf(currency, {"DM", "L", "S", "W"}) ? currency : mapped(currency);
  }

  void linkingWord(const std::string& currency) {
    const char ch = currency.empty() ? 0 : currency[0];
    say(ch == 'A' || ch == 'E' || ch == 'e' || ch == '\x80' ? "P#CU#d" : "P#CU#de", kPlain);
  }

  void MoneyInteger_frf(const Amount& a, bool decimalsAbsentOrZero) {
    char rev[13] = {};
    sayNumRevert(a.integer.c_str(), rev);
    const bool wholeMillions = digits(rev, 5, 0) == 0 && digits(rev, 11, 6) != 0;
    if ((!a.second.empty() || wholeMillions) && decimalsAbsentOrZero) {
      if (!a.second.empty()) say("P#CU#" + a.second, kPlain);
      linkingWord(a.currency);
    }
    const std::string key = "P#CU#" + currencyKey(a.currency);
    const bool one = !a.integer.empty() && digits(rev, 11, 0) == 1;
    if (one && a.second.empty() && say(key + "sing", kPlain)) return;
    say(key, kPlain);
  }

  void MoneyDecimalPart_frf(const Amount& a, const std::string& cents) {
    if (!a.second.empty()) {
      say("P#CU#" + a.second, kPlain);
      linkingWord(a.currency);
      say("P#CU#" + currencyKey(a.currency), kPlain);
      return;
    }
    const std::string key = "P#CU#" + (a.currency == "DM" ? a.currency : mapped(a.currency)) + "#C";
    const std::size_t lead = cents.find_first_not_of('0');
    const bool one = lead != std::string::npos && cents.compare(lead, std::string::npos, "1") == 0;
    if (one && say(key + "sing", kPlain)) return;
    say(key, kPlain);
  }

  void DecimalPart_frf(const std::string& d) {
    if (d.size() > 3) {
      for (char ch : d) digitAlone(ch);
      return;
    }
    spelledZerosThenInteger(d, kCardinal);
  }

  void sayNum_frf(Amount a) {
    if (oneOf(a.currency, {"#", "N.", "n.", "Nn.", "nn."})) {
      say("P#CU#" + a.currency, kPlain);
      a.currency.clear();
    }
    a.integer = digitsOnly(a.integer);
    a.decimals = digitsOnly(a.decimals);
    const bool hasInteger = !a.integer.empty();
    spelledZerosThenInteger(a.integer, a.ordinal ? kOrdinal : kCardinal);
    const bool money = !a.currency.empty();
    const bool decimals = a.hasDecimals && !a.decimals.empty();
    const bool zeroDecimals = decimals && allZero(a.decimals);
    if (money && (!decimals || zeroDecimals || a.second.empty())) MoneyInteger_frf(a, !decimals || zeroDecimals);
    if (!money && !a.unit.empty() && !decimals) {
      const std::string key = "P#CU#" + mapped(a.unit);
      char rev[13] = {};
      sayNumRevert(a.integer.c_str(), rev);
      if (!(hasInteger && digits(rev, 11, 0) == 1 && say(key + "sing", kPlain))) say(key, kPlain);
    }
    if (!decimals) return;
    if (zeroDecimals && hasInteger && money) return;
    std::string d = a.decimals;
    lang::sayDecimalSign(money && a.second.empty(), hasInteger, a.separator, d, {}, sayer());
    DecimalPart_frf(d);
    if (money) {
      MoneyDecimalPart_frf(a, d);
    } else if (!a.unit.empty()) {
      say("P#CU#" + mapped(a.unit), kPlain);
    }
  }

  // ---- Years ----
  void sayYear_frf(const std::string& text, int flags = 0) {
    const std::string y = lang::yearDigits(text);
    if (!y.empty()) Year_frf(y, flags);
  }

  // Four digits by their century, else (or when the voice lacks its words) a cardinal.
  void Year_frf(const std::string& y, int flags) {
    if (!(y.size() == 4 && lang::sayYearByCentury(y, {kNum, "P#NU#CHIFF2PS#", kMonth}, sayer()))) {
      Amount a;
      a.integer = y;
      sayNum_frf(a);
    }
    lang::sayEraMark(flags, sayer(), kPlain);
  }

  static std::string fourDigitYear(std::string y) {
    if (y.size() == 2) return (y[0] < '5' ? "20" : "19") + y;
    while (!y.empty() && y.size() < 4) y.insert(y.begin(), '0');
    return y;
  }

  void sayYearRange_frf(const std::string& first, std::string second) {
    const std::string a = digitsOnly(first);
    second = digitsOnly(second);
    if (a.empty() || second.empty()) return;
    const std::string full = fourDigitYear(a);
    const char last = full.back();
    if ((last == '1' || last == '7' || last == '9') && second.size() == 1) second = "1" + second;
    sayYear_frf(full);
    say("P#DA#HYPHENYEAR", kPlain);
    sayYear_frf(second);
  }

  // The says routines' steps, on the reader of their token.
  int number(), fraction(), telephone(), date(), time();
};

// The words of a date, part by part in the order of the string's digits, the names through the voice's
// case table.
void dateItems(Reader* r, const char* order, const Piece& day, const Piece& weekday, const Piece& secondDay,
               const Piece* const names[3]) {
  lang::sayDateItems(*r, order, day, weekday, secondDay, names,
                     {[r](const std::string& text) { return r->mapped(text); }, nullptr});
}

}  // namespace

int Reader::number() {
  const Piece integer = pieceOf(c, wi, 0), decimals = pieceOf(c, wi, 2), ordinal = pieceOf(c, wi, 4),
              currency = pieceOf(c, wi, 6), unit = pieceOf(c, wi, 8), second = pieceOf(c, wi, 10);
  pieceOf(c, wi, 12);
  if (lang::minusBeforeFigure(wi->text) && (currency.present || unit.present)) say("P#CU#MINUS", kNum);
  if (currency.present) wi->type = kKindMoney;
  sayNum_frf({integer.text, decimals.text, currency.text, second.text, unit.text, ordinal.present, decimals.present,
              lang::decimalSeparatorInText(wi, decimals)});
  return 0;
}

int sayNumber_frf(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::number); }

int Reader::fraction() {
  const std::optional<lang::FractionDigits> digits = lang::fractionToRead(*this, 0, 2);
  if (digits)
    lang::readFractionDigits(*digits, {kCardinal, kOrdinal, kDenominator},
                             [this](const std::string& d, int type) { return sayNumtoPho_frf(d, type); });
  return 0;
}

int sayFraction_frf(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readToken(s, c, wi, &Reader::fraction);
}

namespace {

// A date of a day and a month number and perhaps a year; a two-digit year is of this century below 50.
void sayDate_default_frf(Reader& r, const Piece& day, const Piece& month, const Piece& yearPiece) {
  lang::NumericDateRules rules;
  rules.year = [&] {
    if (!yearPiece.present) return;
    const std::string y = r.digitsOnly(yearPiece.text);
    r.sayYear_frf(y.size() == 2 ? lang::centuryYear(y) : y);
  };
  lang::sayNumericDate(r.c, r.s, two(r.digitsOnly(day.text)), two(r.digitsOnly(month.text)), rules);
}

// A run of a telephone number. French voices read "00" and a short run after it, and a country code, as
// numbers; other runs of more than three digits are spelt, shorter ones are numbers.
void sayTeleph_frf(Reader& r, bool french, const lang::PhoneGroup& g) {
  const std::string& run = g.digits;
  if (french && (run.size() == 4 || run.size() == 5) && run.compare(0, 2, "00") == 0) {
    r.pause();
    r.say("P#NU#ZERO", kNum);
    r.say("P#NU#ZERO", kNum);
    r.spelledZerosThenInteger(run.substr(2), kCardinal);
  } else if (french && g.afterPlus) {
    r.spelledZerosThenInteger(run, kCardinal);
  } else if (run.size() > 3) {
    r.pause();
    for (char d : run) r.digitAlone(d);
  } else {
    r.pause();
    r.spelledZerosThenInteger(run, kCardinal);
  }
}

}  // namespace

int Reader::telephone() {
  const bool french = c->languageId == kLanguageFrench;
  lang::PhoneRules rules;
  rules.pause = [&] { pause(); };
  rules.group = [&](const lang::PhoneGroup& g) {
    sayTeleph_frf(*this, french, g);
    return true;
  };
  rules.extension = [&](const std::string& text) {
    for (char d : digitsOnly(text)) digitAlone(d);
  };
  return lang::readTelephone(c, s, {pieceOf(c, wi, 0), pieceOf(c, wi, 2), pieceOf(c, wi, 4), pieceOf(c, wi, 6)}, rules);
}

int sayTel_frf(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::telephone); }

int Reader::date() {
  const Piece day = pieceOf(c, wi, 0), weekday = pieceOf(c, wi, 2), month = pieceOf(c, wi, 4),
              monthName = pieceOf(c, wi, 6), yearPiece = pieceOf(c, wi, 8), rangeFrom = pieceOf(c, wi, 12),
              rangeTo = pieceOf(c, wi, 14);
  const Piece secondDay = pieceOf(c, wi, 16), secondMonth = pieceOf(c, wi, 18);
  if (lang::offCalendar(wi, {day.text, secondDay.text}, {month.text, secondMonth.text}))
    return sayTokenNumbers(s, c, wi);
  const bool range = rangeFrom.present && rangeTo.present;
  if (day.present && month.present && !weekday.present && !monthName.present && !range && !secondDay.present &&
      !secondMonth.present) {
    sayDate_default_frf(*this, day, month, yearPiece);
    return 0;
  }
  // The month name is said where it stands: before the weekday, before the day, or else after the
  // weekday.
  const Piece* names[3] = {nullptr, nullptr, nullptr};
  const char* order = "1402";
  if (monthName.present && weekday.present && monthName.start < weekday.start) {
    order = "4102";
    names[1] = &monthName;
  } else if (monthName.present && (!day.present || monthName.start < day.start)) {
    order = "1302";
    names[0] = &monthName;
  } else {
    names[1] = &monthName;
  }
  if (day.present && secondDay.present && month.present && secondMonth.present) {
    // A day range across two months: each day with its own month.
    const std::string beforeEnd(order, std::strlen(order) - 1);
    dateItems(this, beforeEnd.c_str(), day, weekday, secondDay, names);
    say("P#DA#2NDEXTRA", kPlain);
    say("P#DA#MONTH#" + two(digitsOnly(month.text)), kNum);
    dateItems(this, "2", day, weekday, secondDay, names);
    say("P#DA#2NDEXTRA", kPlain);
    say("P#DA#MONTH#" + two(digitsOnly(secondMonth.text)), kNum);
  } else {
    dateItems(this, order, day, weekday, secondDay, names);
    if (day.present && month.present) say("P#DA#2NDEXTRA", kPlain);
    if (month.present && !secondMonth.present) say("P#DA#MONTH#" + two(digitsOnly(month.text)), kNum);
  }
  if (yearPiece.present) sayYear_frf(digitsOnly(yearPiece.text));
  if (range) sayYearRange_frf(rangeFrom.text, rangeTo.text);
  return 0;
}

int sayDate_frf(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::date); }

namespace {

// Minutes and seconds: the minutes unless both they and the hour are zero, the seconds unless zero.
void SayTimeSec_frf(Reader& r, int hour, const Piece& minutes, const Piece& seconds) {
  const std::string mins = two(r.digitsOnly(minutes.text)), secs = two(r.digitsOnly(seconds.text));
  const int mv = minutes.present ? intOf(mins) : 0, sv = intOf(secs);
  r.say(mv == 0 ? "P#HR#HMS0" : "P#HR#HMS", kPlain);
  if (mv != 0 || hour != 0) r.say("P#TI#MIN" + mins, kNum);
  if (sv == 0) return;
  r.say(mv == 0 ? "P#HR#MS0" : mv == 1 ? "P#HR#MS1" : "P#HR#MS", kPlain);
  if (sv == 1) {
    r.say("P#TI#HOUR" + secs, kPlain);
  } else {
    r.say("P#NU#CHIFF2PL#" + secs, kNum);
  }
  r.say(sv == 1 ? "P#HR#SECOND" : "P#HR#SECONDS", kPlain);
}

// Minutes, none at midnight on the hour; a time of hours alone has the hour word.
void SayTimeMin_frf(Reader& r, int hour, const Piece& minutes) {
  const std::string mins = two(r.digitsOnly(minutes.text));
  const int mv = minutes.present ? intOf(mins) : 0;
  if (minutes.present && !(hour == 0 && mv == 0)) {
    r.say(mv == 0 ? "P#HR#HM0" : "P#HR#HM", kPlain);
    r.say("P#TI#MIN" + mins, kNum);
    if (mv != 0) r.say("P#HR#MINUTES", kPlain);
  } else if (!minutes.present) {
    r.say("P#HR#HM", kPlain);
  }
}

// The morning and afternoon marks; with a range its second hour (endHour, -1 without one) decides.
void SayTimeAfter_frf(Reader& r, bool morning, bool afternoon, int hour, int endHour) {
  if (morning || afternoon) r.say(lang::dayPartKey(morning, afternoon, hour, endHour), kPlain);
}

}  // namespace

int Reader::time() {
  const Piece hours = pieceOf(c, wi, 0), minutes = pieceOf(c, wi, 2), seconds = pieceOf(c, wi, 4),
              toHours = pieceOf(c, wi, 6), am = pieceOf(c, wi, 8), pm = pieceOf(c, wi, 10);
  const std::string hh = two(digitsOnly(hours.text)), mm = two(digitsOnly(minutes.text)),
                    ss = two(digitsOnly(seconds.text)), hh2 = two(digitsOnly(toHours.text));
  const int h = intOf(hh), m = minutes.present ? intOf(mm) : 0, sec = seconds.present ? intOf(ss) : 0;
  // A range's minutes and seconds by their end: matched again after the first, or matched only after the
  // second hour ("10-12:30").
  Piece startMinutes = minutes, startSeconds = seconds, endMinutes, endSeconds;
  if (toHours.present) {
    endMinutes = secondPieceOf(c, wi, 2);
    endSeconds = secondPieceOf(c, wi, 4);
  }
  // A start with minutes or seconds of its own says them before the hyphen ("10:15-12:30", "10:15-12").
  const bool apart = lang::sortTimeEnds(
      toHours, startMinutes, endMinutes, startSeconds, endSeconds, [] { return Piece{}; },
      [](const Piece& p) { return intOf(p.text); });
  const int endValue = intOf(endMinutes.text);
  const auto sayOwn = [&](int hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
    if (secondsPiece.present) {
      SayTimeSec_frf(*this, hourValue, minutesPiece, secondsPiece);
    } else {
      SayTimeMin_frf(*this, hourValue, minutesPiece);
    }
  };
  bool done = false;
  // Midnight stands for a lone time; a range ("0-8") reads both its hours.
  if (h == 0 && m == 0 && sec == 0 && !toHours.present) done = say("P#HR#MIDNIGHT", kPlain);
  if (!done && h == 12 && m == 0 && sec == 0 && !toHours.present && !am.present && !pm.present)
    done = say("P#HR#NOON", kPlain);
  if (!done) {
    say("P#TI#HOUR" + hh, kPlain);
    if (apart) sayOwn(h, startMinutes, startSeconds);
    if (toHours.present) {
      say("P#HR#HYPHEN", kPlain);
      say("P#TI#HOUR" + hh2, kPlain);
    }
    if (apart) {
      sayOwn(intOf(hh2), endMinutes, endSeconds);
    } else {
      // The minutes both ends share, or the end's when the start is on the full hour ("10:00-12:30").
      sayOwn(h, endMinutes.present && endValue != 0 ? endMinutes : minutes, seconds);
    }
  }
  SayTimeAfter_frf(*this, am.present, pm.present, h, toHours.present ? intOf(hh2) : -1);
  return 0;
}

int sayTime_frf(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::time); }

}  // namespace speech
