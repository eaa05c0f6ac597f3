// US English years, dates, times of day and telephone numbers.
#include <cstring>
#include <string>
#include <utility>

#include "core/support/BBANSI.h"
#include "lang/common/DateReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_enu/says_enu.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using enu::Piece;
using enu::say;

namespace {

constexpr std::uint8_t kNumber = SAYS_NATURE_NUMBER;

// A token passed in wins over the current word; the result is null when there is neither.
NLPE_WordIn* currentOf(DLSTTS* s, NLPE_WordIn* token) { return token ? token : s ? s->wordInCurrent : nullptr; }

// Six characters at most keep the value far inside an int. Characters that aren't digits are
// skipped, and an empty text gives 0.
int valueOf(const std::string& digits) {
  int v = 0;
  for (char ch : digits.substr(0, 6)) {
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
  }
  return v;
}

// A short pause word between groups.
void shortPause(NLPE_Context* c, DLSTTS* s) { saySpellLetter(s, c, 0, true); }

void digitWord(NLPE_Context* c, DLSTTS* s, char d) {
  say(c, s, d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + d, kNumber);
}

// A year brought to four characters: its last four digits; two digits complete to the nearer century
// (00-29 the 2000s, 30-99 the 1900s); one or three digits get "0" in front.
std::string fourDigitYear(const std::string& digits) {
  // "1987" stays, "05" becomes "2005", "87" becomes "1987", and "987" becomes "0987".
  if (digits.size() >= 4) return digits.substr(digits.size() - 4);
  if (digits.size() == 2) return (valueOf(digits) < 30 ? "20" : "19") + digits;
  return std::string(4 - digits.size(), '0') + digits;
}

// The date words in the order of the order string's digits; an absent part is skipped.
struct DateParts {
  // The pointers refer to pieces owned by sayDate_enu and must all be set, since dateWords reads
  // through them without a test. An absent part is a piece whose present flag is false.
  const Piece* day;
  const Piece* weekday;
  const Piece* secondDay;
  const Piece* w3;
  const Piece* w4;
  const Piece* w5;
};
// Callers join several orders to build one date, so each digit should appear once in the whole
// sequence; a repeated digit would say its word twice.
void dateWords(NLPE_Context* c, DLSTTS* s, const char* order, const DateParts& p) {
  for (const char* o = order; *o; ++o) {
    switch (*o) {
      case '0':
        if (p.day->present) say(c, s, "P#DA#DAY#" + enu::twoDigits(p.day->text), kNumber);
        break;
      case '1':
        if (p.weekday->present) say(c, s, "P#DA#" + p.weekday->text, kNumber);
        break;
      case '2':
        if (p.secondDay->present) {
          // The hyphen word belongs to the second day, so a date without a range has neither.
          say(c, s, "P#DA#HYPHENDAY", 0);
          say(c, s, "P#DA#DAY#" + enu::twoDigits(p.secondDay->text), kNumber);
        }
        break;
      case '3':
      case '4':
      case '5': {
        const Piece* w = *o == '3' ? p.w3 : *o == '4' ? p.w4 : p.w5;
        if (w->present) say(c, s, "P#DA#" + w->text, 0);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

// Reads a year as century and remainder from yd, which holds the last four digits with the units
// first: "7891" for 1987. The full text in year serves for the reading as a plain number.
int Year_enu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* year, const char*, const char* yd) {
  if (!c || !s || !yd) return 1;
  // A place that wasn't filled counts as '0', so a short year has a century of 0. yd must have at
  // least four readable characters.
  auto digit = [&](int i) { return yd[i] >= '0' && yd[i] <= '9' ? yd[i] : '0'; };
  const char th = digit(3), hu = digit(2), te = digit(1), un = digit(0);
  const int century = (th - '0') * 10 + (hu - '0');
  // 1987 asks for "P#DA#YEAR#19" and then for the word of 87. If the century is 0 or the voice
  // can't make its word, the year is read as a cardinal further down.
  if (century > 0 && say(c, s, std::string("P#DA#YEAR#") + th + hu, kNumber) > 0) {
    // The century word is enough for 2000, and for 2100 as well, since years from 2000 to 3999
    // need no remainder of 00.
    if ((hu == '0' && te == '0' && un == '0') || (te == '0' && un == '0' && (th == '2' || th == '3'))) return 1;
    // 1905 gets a zero between 19 and 05. 2005 and 1005 do not.
    if (te == '0' && th == '1' && un != '0' && hu != '0') say(c, s, "P#NU#ZERO", kNumber);
    say(c, s, std::string(th == '2' ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2P#") + te + un, 13);
    return 1;
  }
  // A cardinal: a year completed with leading zeros ("0987") is not spelt digit by digit.
  sayNumtoPho_enu(arena, c, s, enu::digitsOf(c, year ? year : "").c_str(), 0, 0);
  return 1;
}

// Gathers the last four digits for Year_enu and adds the suffix word that the flags ask for.
int sayYear_enu(DLSTTS* s, NLPE_Context* c, const char* year, int flags) {
  if (!s || !c || !year) return 1;
  char yd[5] = {};
  int n = 0;
  // Walks from the end and skips whatever isn't a digit, so yd comes out reversed: "1987" gives
  // "7891". The zeroed array ends the text after fewer digits.
  for (std::size_t i = std::strlen(year); i-- > 0 && n < 4;) {
    if (enu::isDigit(c, year[i])) yd[n++] = year[i];
  }
  Year_enu(c->layerArena, c, s, year, nullptr, yd);
  // The bits are tested in order and one suffix at most is said. Other values, such as the 4 from
  // NumberInit_enu, add none.
  if (flags & 0x02) {
    say(c, s, "P#DA#S", 0);
  } else if (flags & 0x08) {
    say(c, s, "P#DA#S2", 0);
  } else if (flags & 0x10) {
    say(c, s, "P#DA#S3", 0);
  }
  return 1;
}

// Month, day, year is the spoken order. A null part is left out. Day and month go into the keys as
// they are, so the caller pads them to two digits.
int DateDefault_enu(X_FIFO*, NLPE_Context* c, DLSTTS* s, const char* day, const char* month, const char* year,
                    int flags) {
  if (!c || !s) return 1;
  if (month) say(c, s, std::string("P#DA#MONTH#") + month, 13);
  if (day) say(c, s, std::string("P#DA#DAY#") + day, kNumber);
  if (year) sayYear_enu(s, c, year, flags);
  return 1;
}

// Chooses the spoken order of a date from the parts found and from where they stand in the token.
// The return value is 0 once a token has been read, and 1 for missing arguments.
int sayDate_enu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = currentOf(s, token);
  if (!s || !c || !wi) return 1;
  // Names become part of a key, so they go through the lower-case table.
  auto name = [&](int entry) {
    Piece p = enu::pieceOf(c, wi, entry);
    p.text = enu::lowered(c, p.text);
    return p;
  };
  auto digits = [&](int entry, bool second = false) {
    Piece p = enu::pieceOf(c, wi, entry, second);
    p.text = enu::digitsOf(c, p.text);
    // A piece without a digit counts as absent; otherwise an empty number would reach the keys.
    p.present = p.present && !p.text.empty();
    return p;
  };
  const Piece day = digits(0), secondDay = digits(0, true), weekday = name(2);
  const Piece month = digits(4), secondMonth = digits(4, true);
  const Piece w4 = name(6), w5 = name(18), w3 = name(24);
  Piece year = digits(8);
  // The year can be recorded in either of two entries, and the first one wins.
  if (!year.present) year = digits(10);
  const Piece firstYear = digits(12), lastYear = digits(14);
  const Piece suffix = enu::pieceOf(c, wi, 16);
  const int flags = suffix.present ? 0x02 : 0;
  const bool range = firstYear.present && lastYear.present;
  if (lang::offCalendar(wi, {day.text, secondDay.text}, {month.text, secondMonth.text}))
    return sayTokenNumbers(s, c, wi);

  // The plain case of one day and one month in figures. Day "4", month "7" and year "99" become
  // month 07, day 04 and 1999, whatever their order in the text.
  if (!weekday.present && !w4.present && !w5.present && !secondDay.present && !range && day.present && month.present) {
    const std::string y = year.present ? fourDigitYear(year.text) : std::string();
    DateDefault_enu(c->layerArena, c, s, enu::twoDigits(day.text).c_str(), enu::twoDigits(month.text).c_str(),
                    year.present ? y.c_str() : nullptr, flags);
    return 0;
  }
  const DateParts parts{&day, &weekday, &secondDay, &w3, &w4, &w5};
  // The month stands where its number or its name stands, whichever comes first.
  std::int32_t monthAt = -1;
  // The lower start offset wins; -1 means that no month was found in either form.
  for (const Piece* m : {&month, &w4}) {
    if (m->present && (monthAt < 0 || m->start < monthAt)) monthAt = m->start;
  }
  if (day.present && monthAt >= 0 && day.start < monthAt) {
    if (secondDay.present && month.present && secondMonth.present) {
      // A day range across two months: each day with its own month.
      dateWords(c, s, "130", parts);
      say(c, s, "P#DA#2NDEXTRA", 0);
      say(c, s, "P#DA#MONTH#" + enu::twoDigits(month.text), kNumber);
      dateWords(c, s, "2", parts);
      say(c, s, "P#DA#2NDEXTRA", 0);
      say(c, s, "P#DA#MONTH#" + enu::twoDigits(secondMonth.text), kNumber);
    } else {
      // With a single month the whole day range comes first and the month after it.
      dateWords(c, s, "1302", parts);
      if (month.present || w4.present) say(c, s, "P#DA#2NDEXTRA", 0);
      if (month.present && !secondMonth.present) say(c, s, "P#DA#MONTH#" + enu::twoDigits(month.text), kNumber);
    }
    // The month's name and the word after it.
    dateWords(c, s, "45", parts);
  } else if (w4.present && (!day.present || w4.start < day.start)) {
    // The month's name came first in the text and is said first, followed by the weekday and the
    // day or range of days.
    dateWords(c, s, "4102", parts);
  } else if (day.present && month.present && month.start < day.start) {
    // The month number before the day, as in a plain date, with a weekday or a range: the other readings
    // would say neither number. A range's end says its own month when it has one.
    dateWords(c, s, "13", parts);
    say(c, s, "P#DA#MONTH#" + enu::twoDigits(month.text), 13);
    say(c, s, "P#DA#DAY#" + enu::twoDigits(day.text), kNumber);
    if (secondDay.present) {
      say(c, s, "P#DA#HYPHENDAY", 0);
      if (secondMonth.present) say(c, s, "P#DA#MONTH#" + enu::twoDigits(secondMonth.text), 13);
      say(c, s, "P#DA#DAY#" + enu::twoDigits(secondDay.text), kNumber);
    }
    dateWords(c, s, "5", parts);
  } else {
    dateWords(c, s, "45", parts);
    if (w4.present) say(c, s, "P#DA#3RDEXTRA", 0);
    dateWords(c, s, "14", parts);
    // A day without a month ("monday 3-5") is still said, with its range.
    dateWords(c, s, "02", parts);
  }
  if (year.present) {
    // A year with a suffix keeps its own digits: "90" with a suffix is read as ninety and the
    // suffix, while a bare "90" is completed to 1990.
    const std::string y = suffix.present ? year.text : fourDigitYear(year.text);
    sayYear_enu(s, c, y.c_str(), flags);
  }
  // With a second month the two years are not read as a range.
  if (range && !secondMonth.present) {
    sayYear_enu(s, c, firstYear.text.c_str(), flags);
    say(c, s, "P#DA#HYPHENYEAR", 0);
    // Leading zeros go before the end year is read, so "05" is handed on as "5". A text of zeros
    // alone becomes empty and gives no number word.
    const std::size_t nonZero = lastYear.text.find_first_not_of('0');
    sayYear_enu(s, c, nonZero == std::string::npos ? "" : lastYear.text.c_str() + nonZero, flags);
  }
  return 0;
}

// ---- Times ----

namespace {

// The strings hold two digits for the keys, the capitals H, H2, M and S the values for the
// decisions. A part that wasn't found leaves its value at 0, which is why the flags are kept
// beside them.
struct Time {
  std::string h, h2, m, m2, sec;
  int H = 0, H2 = 0, M = 0, S = 0;
  bool hour = false, secondHour = false, minutes = false, seconds = false;
  EnuTimeMarkers markers;
};

// Says the minutes, or for a full hour without am or pm a word for the part of the day: 15:00
// takes "late", 9:00 and 12:00 take "early", and hour 0 takes neither.
void sayTimeMin(NLPE_Context* c, DLSTTS* s, const Time& t) {
  if (t.M != 0) {
    say(c, s, "P#HR#HM0", 0);
    say(c, s, "P#TI#MIN" + t.m, kNumber);
    say(c, s, "P#HR#MINUTES", 0);
  } else if (!t.markers.am && !t.markers.pm && t.H != 0) {
    say(c, s, t.H > 12 ? "P#HR#late" : "P#HR#early", 0);
  }
}

void sayTimeAfter(NLPE_Context* c, DLSTTS* s, const Time& t) {
  const EnuTimeMarkers& k = t.markers;
  // The x word stands for the hour alone. Once minutes or seconds were found, or am or pm follows,
  // it is dropped.
  if (k.x && !t.minutes && !t.seconds && !k.am && !k.pm) {
    say(c, s, "P#HR#HM", 0);
  } else if (k.am || k.pm) {
    // If both markers were found they form the single key "P#HR#ampm".
    say(c, s, std::string("P#HR#") + (k.am ? "am" : "") + (k.pm ? "pm" : ""), 0);
  }
}

}  // namespace

// Says minutes and seconds after the hour. 10:05:01 gives the joining word, 05, the second joining
// word, 01 and the singular for seconds.
int SayTimeSec_enu(NLPE_Context* c, DLSTTS* s, int M, int S, int H, const EnuTimeMarkers& k, const char* m,
                   const char* sec) {
  if (!c || !s) return 1;
  const std::string minutes = m ? m : "00", seconds = sec ? sec : "00";
  if (M > 0) {
    say(c, s, "P#HR#HMS", 0);
    say(c, s, "P#TI#MIN" + minutes, kNumber);
  } else {
    // A full hour with no marker ends with the word for the part of the day, as in sayTimeMin.
    if (S == 0 && !k.x && !k.am && !k.pm) {
      if (H > 12) {
        say(c, s, "P#HR#late", 0);
      } else if (H > 0) {
        say(c, s, "P#HR#early", 0);
      }
      return 1;
    }
    say(c, s, "P#HR#HMS0", 0);
    // The empty minutes are spoken when seconds follow a real hour: 10:00:30 says 00 before the
    // 30, while 0:00:30 goes directly to the seconds.
    if (H != 0 && S != 0) say(c, s, "P#TI#MIN" + minutes, kNumber);
  }
  if (S == 0) return 1;
  // The joining word depends on the minutes just said: none, one or several.
  say(c, s, M == 0 ? "P#HR#MS0" : M == 1 ? "P#HR#MS1" : "P#HR#MS", 0);
  say(c, s, "P#NU#CHIFF2PL#" + seconds, kNumber);
  say(c, s, S == 1 ? "P#HR#SECOND" : "P#HR#SECONDS", 0);
  return 1;
}

// Reads a time or a range of times: first hour, its own minutes if it has any, hyphen and second
// hour, the remaining minutes or seconds, and the markers last for the whole token.
int sayTime_enu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = currentOf(s, token);
  if (!s || !c || !wi) return 1;
  Time t;
  auto read = [&](int entry, bool second, std::string* text, int* value) {
    const Piece p = enu::pieceOf(c, wi, entry, second);
    // The value stays at its initial 0 when the piece is absent, so the tests for a full hour
    // treat "10" and "10:00" alike.
    if (!p.present) return false;
    *text = enu::twoDigits(p.text);
    if (value) *value = valueOf(p.text);
    return true;
  };
  int secondMinutes = 0;
  t.hour = read(0, false, &t.h, &t.H);
  t.secondHour = read(0, true, &t.h2, &t.H2);
  t.minutes = read(2, false, &t.m, &t.M);
  read(2, true, &t.m2, &secondMinutes);
  t.seconds = read(4, false, &t.sec, &t.S);
  t.markers.x = enu::pieceOf(c, wi, 6).present;
  t.markers.am = enu::pieceOf(c, wi, 8).present;
  t.markers.pm = enu::pieceOf(c, wi, 10).present;
  // A range's minutes and seconds by their end: those matched again, or the only ones when they follow
  // the second hour ("10-12:30").
  Piece startMinutes = enu::pieceOf(c, wi, 2), endMinutes = enu::pieceOf(c, wi, 2, true);
  Piece startSeconds = enu::pieceOf(c, wi, 4), endSeconds;
  const Piece endHour = enu::pieceOf(c, wi, 0, true);
  // A start with minutes or seconds of its own ("10:15-12:30", "10:15-12") says them before the hyphen.
  const bool apart = lang::sortTimeEnds(
      endHour, startMinutes, endMinutes, startSeconds, endSeconds, [&] { return enu::pieceOf(c, wi, 4, true); },
      [](const Piece& p) { return valueOf(p.text); });
  const auto sayOwn = [&](int hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
    // Works on a copy, so that one end's hour and minutes don't leak into the other end or into
    // the marker word at the close.
    Time own = t;
    own.H = hourValue;
    own.minutes = minutesPiece.present;
    own.m = minutesPiece.present ? enu::twoDigits(minutesPiece.text) : "";
    own.M = minutesPiece.present ? valueOf(minutesPiece.text) : 0;
    if (secondsPiece.present) {
      SayTimeSec_enu(c, s, own.M, valueOf(secondsPiece.text), own.H, own.markers, own.minutes ? own.m.c_str() : nullptr,
                     enu::twoDigits(secondsPiece.text).c_str());
    } else if (minutesPiece.present) {
      sayTimeMin(c, s, own);
    }
  };
  if (t.hour) {
    bool alone = false;
    // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
    if (t.M == 0 && t.S == 0 && !t.secondHour) {
      // 12:00 is noon if no marker stands with it; 0:00 is midnight with or without one. If the
      // voice lacks the word, alone stays false and the hour is said normally.
      if (t.H == 12 && !t.markers.x && !t.markers.am && !t.markers.pm) {
        alone = say(c, s, "P#HR#NOON", 0) > 0;
      } else if (t.H == 0) {
        alone = say(c, s, "P#HR#MIDNIGHT", 0) > 0;
      }
    }
    if (alone) return 0;
    say(c, s, "P#TI#HOUR" + t.h, 0);
  }
  // Must come before the hyphen word, or the first end's minutes would be heard after the second
  // hour.
  if (apart) sayOwn(t.H, startMinutes, startSeconds);
  if (t.secondHour) {
    say(c, s, "P#HR#HYPHEN", 0);
    say(c, s, "P#TI#HOUR" + t.h2, 0);
  }
  if (apart) {
    sayOwn(t.H2, endMinutes, endSeconds);
  } else if (t.seconds) {
    SayTimeSec_enu(c, s, t.M, t.S, t.H, t.markers, t.m.c_str(), t.sec.c_str());
  } else if (t.minutes) {
    // The minutes both ends share, or the end's when the start is on the full hour ("10:00-12:30"); the
    // full-hour word follows the hour said last.
    Time shared = t;
    // Minutes matched a second time replace the first ones unless they are 0.
    if (secondMinutes != 0) {
      shared.m = t.m2;
      shared.M = secondMinutes;
    }
    // For "14:00-15:00" the full-hour word is chosen by 15, the hour just spoken.
    if (t.secondHour) shared.H = t.H2;
    sayTimeMin(c, s, shared);
  }
  sayTimeAfter(c, s, t);
  return 0;
}

// ---- Telephone numbers ----

int sayTeleph_enu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* group) {
  if (!c || !s || !group) return 1;
  // This group is read as the number eight hundred, with no pause before it. Every other group
  // gets a pause and then its digits one by one.
  if (std::strcmp(group, "800") == 0) {
    EnuNumberParts p;
    p.integer = group;
    sayNum_enu(arena, c, s, p);
    return 1;
  }
  shortPause(c, s);
  for (const char* d = group; *d; ++d) digitWord(c, s, *d);
  return 1;
}

// Supplies the US English part as callbacks and leaves the order of prefix, groups and extension
// to lang::readTelephone. Some callbacks capture c and s by reference, so rules must not be used
// after this method returns.
int sayTel_enu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = currentOf(s, token);
  if (!s || !c || !wi) return 1;
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return enu::lowered(c, text); };
  rules.digit = [c](char ch) { return enu::isDigit(c, ch); };
  rules.pause = [&] { shortPause(c, s); };
  // sayTeleph_enu returns 1 in every case, so the group is reported as said.
  rules.group = [&](const lang::PhoneGroup& g) { return sayTeleph_enu(c->layerArena, c, s, g.digits.c_str()) != 0; };
  rules.extension = [&](const std::string& text) {
    for (char d : text) {
      // An extension is read digit by digit without a pause; other characters in it are passed
      // over.
      if (enu::isDigit(c, d)) digitWord(c, s, d);
    }
  };
  return lang::readTelephone(
      c, s, {enu::pieceOf(c, wi, 0), enu::pieceOf(c, wi, 2), enu::pieceOf(c, wi, 4), enu::pieceOf(c, wi, 6)}, rules);
}

}  // namespace speech
