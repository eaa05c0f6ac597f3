// Polish readers of dates and times. Case forms follow the word before the token, a preposition inside
// it and the year word.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/support/BBANSI.h"
#include "lang/common/DateReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "lang/nlpe_pop/says_pop.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace pop;

namespace {

// These values are the piece numbers handed to piece(), so their order must match the numbering of
// the pieces recorded for the token. kFinal has to stay last, because it sizes the array in
// sayDate_pop and ends its loop.
enum DateEntry {
  kDay,
  kMonth,
  kYear,
  kPreposition,
  kYearWord,
  kMonthName,
  kWeekday,
  kGoverned,
  kDay2,
  kMonth2,
  kMonthWord,
  kYear1,
  kYear2,
  kFinal
};
// Piece numbers for times, used in the same way; kMinutes2 closes the list and sizes the array in
// sayTime_pop.
enum TimeEntry { kHour, kMinutes, kSeconds, kWord, kUnit, kAm, kPm, kHour2, kMinutes2 };

std::string twoDigits(const std::string& text) {
  char out[3];
  format2Digits(text.c_str(), out);
  return out;
}

// The list header is a sentinel and not a spoken word, so it gives -1 just as null does, and -1
// matches none of the nature tests below.
int natureOfWord(const DLSTTS* s, const NLPE_Word* w) {
  return w && w != s->wordHeader ? natureOf(const_cast<NLPE_Word*>(w)) : -1;
}
// Both natures select the same ordinal keys for days and years; only the month word tells them
// apart, as LOC# and INSTR#.
bool locative(int n) { return n == 0x40 || n == 0x4F; }

struct DateReader {
  NLPE_Context* c;
  DLSTTS* s;
  NLPE_WordIn* wi;

  int say(const std::string& key, std::uint8_t nature) { return pop::say(c, s, key, nature); }
  // The returned function captures this, so it must not outlive the reader.
  lang::KeySayer sayer() {
    return [this](const std::string& key, std::uint8_t nature) { return say(key, nature); };
  }
  int current() const { return natureOfWord(s, s->wordCurrent); }

  // A century word and the last two digits as an ordinal, or the whole year as an ordinal.
  void Year_pop(const std::string& digits, int type) {
    // The ordinal's case follows the words before the year.
    const NLPE_Word* before = s->wordCurrent;
    // n1 is the nature of the last word said and n2 that of the word before it. The header is
    // ruled out here as well, because previous is read before natureOfWord can check anything.
    const int n1 = natureOfWord(s, before);
    const int n2 = before && before != s->wordHeader ? natureOfWord(s, before->previous) : -1;
    // Types 1, 3 and 4 fix the key whatever the neighbouring words are, and type 2 forces the
    // genitive. Type 0 leaves the choice to n1 and n2: after a word of nature 0x45 the key is
    // CHIFFORDIGEN, after a locative one CHIFFORDILOC, otherwise the plain ordinal stays.
    const char* key = "P#NU#CHIFFORDI#";
    if (type == 3) {
      key = "P#NU#CHIFFORDI#";
    } else if (type == 4) {
      key = "P#NU#CHIFFORDILOC#";
    } else if (type == 1) {
      key = "P#NU#CHIFF2PL#";
    } else if (n1 == 0x45 || n2 == 0x45 || type == 2) {
      key = "P#NU#CHIFFORDIGEN#";
    } else if (locative(n1) || locative(n2)) {
      key = "P#NU#CHIFFORDILOC#";
    }
    lang::YearRules rules{41, key, 13};
    rules.roundKey = "P#DA#YEARB#";
    // When the century reading succeeds nothing is left to do. Otherwise the whole year goes to
    // sayNum, where the "o" mark selects ordinal type 1, so the key chosen above plays no part in
    // that fallback.
    if (lang::sayYearByCentury(lang::yearFour(digits), rules, sayer())) return;
    NumberParts p;
    p.token = wi;
    p.integer.present = true;
    p.integer.text = digits;
    p.ordinal.present = true;
    p.ordinal.text = "o";
    sayNum(c, s, p);
  }

  // The year and its era word.
  void sayYear_pop(const std::string& digits, int flags) {
    Year_pop(digits, flags);
    lang::sayEraMark(flags, sayer());
  }

  // Reads a date written in figures as day, month and year. The caller passes type 0 for the year
  // word "rok", 1 for no year word and 2 for another one, and the same type decides the month's
  // case and the year's.
  void dateDefault(const Piece& d, const std::string& month, const std::string& four, int type) {
    if (d.present) {
      // The nature is taken before 1STEXTRA is said, since that key may add a word and so change
      // what current() sees.
      const int before = current();
      say("P#DA#1STEXTRA", 39);
      const char* key = locative(before) ? "P#NU#CHIFFORDILOC#" : before == 0x45 ? "P#NU#CHIFFORDIGEN#" : "P#DA#DAY#";
      say(key + twoDigits(d.text), 41);
    }
    if (!month.empty()) {
      say("P#DA#2NDEXTRA", 39);
      const NLPE_Word* last = s->wordCurrent;
      // This looks one word behind the last one said. It matters only for type 0, as types 1 and 2
      // put the month in the genitive anyway.
      const int before = last && last != s->wordHeader ? natureOfWord(s, last->previous) : -1;
      const char* key = before == 0x45 || type == 1 || type == 2 ? "P#DA#MONTHGEN#"
                        : locative(before)                       ? "P#DA#MONTHLOC#"
                                                                 : "P#DA#MONTH#";
      say(key + month, 13);
    }
    if (d.present || !month.empty()) say("P#DA#3RDEXTRA", 39);
    if (!four.empty()) sayYear_pop(four, type);
  }

  // The order string's parts: 0 the day, 1 the weekday, 2 the second day, 4 the month name.
  void dateItems(const char* order, const Piece& day, const Piece& weekday, const Piece& day2, const Piece& name) {
    // Each character is a slot and a slot whose piece is absent is skipped, so one order string
    // serves dates with different parts. Callers may also split the order over two calls to say
    // something in between.
    for (const char* o = order; *o; ++o) {
      if (*o == '0' && day.present) {
        say("P#DA#DAY#" + twoDigits(day.text), 41);
      } else if (*o == '1' && weekday.present) {
        say("P#DA#" + weekday.text, 41);
      } else if (*o == '2' && day2.present) {
        say("P#DA#HYPHENDAY", 0);
        say("P#DA#DAY#" + twoDigits(day2.text), 41);
      } else if (*o == '4' && name.present) {
        say("P#DA#" + name.text, 0);
      }
    }
  }
};

// An absent piece sorts after every present one, so pos(a) < pos(b) also proves that a is present.
// Two absent pieces compare equal, which is why the <= and >= tests below come with a check of
// present.
std::int32_t pos(const Piece& p) { return p.present ? p.start : INT_MAX; }

}  // namespace

// Picks the parts of the date, chooses one of four reading orders from their positions in the
// text, says them, and ends with the year and the year word. It returns 1 without saying anything
// when the reader, context or token is missing.
int sayDate_pop(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  DateReader r{c, s, wi};
  Piece e[kFinal + 1];
  for (int k = 0; k <= kFinal; ++k) e[k] = piece(c, wi, k);
  if (!wi->match && e[kDay].present) {
    // Without recorded pieces the token reads as day, month and year in digits.
    const auto runs = lang::numericDateRuns(e[kDay].text, wi->first);
    const int order[3] = {kDay, kMonth, kYear};
    for (int k = 0; k < 3; ++k) {
      // The starts are copied along with the text because the choice of path below compares
      // positions. The runs were taken from the day entry before this loop overwrites it.
      e[order[k]].present = runs[k].present;
      e[order[k]].text = runs[k].text;
      e[order[k]].start = runs[k].start;
    }
  }
  // These are references into e, so the clean-up of the texts just below is seen by everything
  // that follows.
  Piece& P = e[kPreposition];
  Piece& YW = e[kYearWord];
  Piece& D = e[kDay];
  Piece& D2 = e[kDay2];
  Piece& WD = e[kWeekday];
  Piece& X = e[kGoverned];
  Piece& M = e[kMonth];
  Piece& M2 = e[kMonth2];
  Piece& MN = e[kMonthName];
  Piece& MW = e[kMonthWord];
  Piece& Y = e[kYear];
  Piece& Y1 = e[kYear1];
  Piece& Y2 = e[kYear2];
  Piece& F = e[kFinal];
  // These texts are appended to lexicon keys and compared with lower-case words such as "rok" and
  // "przed", so they must be lowered first.
  for (Piece* p : {&P, &YW, &WD, &X, &MN, &MW}) p->text = lowered(c, p->text);
  // M and F are left out here, since format2DigitsRoman takes their text as it was written.
  for (Piece* p : {&D, &D2, &M2, &Y, &Y1, &Y2}) p->text = digitsOnly(c, p->text);
  // This check stands before the first word is said, so a date that fails it is read as plain
  // numbers from its start, with no half-spoken date in front.
  if (lang::offCalendar(wi, {D.text, D2.text}, {M.text, M2.text})) return sayTokenNumbers(s, c, wi);
  auto is = [](const Piece& p, const char* text) { return p.present && p.text == text; };

  // The preposition is said first because the later case choices look at the nature of the words
  // already spoken.
  if (P.present) r.say("P#DA#" + P.text, 0);

  // kDefault is the all-figures date. kPair says weekday and month name, then the month word, then
  // the days. kOrdered says month name, weekday, then the days. kExplicit goes step by step and
  // works out the case of each part.
  enum Path { kExplicit, kPair, kDefault, kOrdered };
  // The explicit path needs a day with the month's name or word standing after it, or with the
  // year standing before it.
  auto g = [&]() {
    if (D.present &&
        ((MN.present && pos(MN) >= pos(D)) || (MW.present && pos(MW) >= pos(D)) || (Y.present && pos(Y) <= pos(D))))
      return kExplicit;
    return kOrdered;
  };
  // Reached only when M is present. A month number after the day settles on the explicit path; a
  // month first, or no day, leaves the decision to g.
  auto e_ = [&]() { return pos(M) < pos(D) || !D.present ? g() : kExplicit; };
  auto d = [&]() { return M.present ? e_() : g(); };
  auto f = [&]() { return pos(D) < pos(Y) || !Y.present ? kPair : d(); };
  // With the day at 0, a month name at 3 and no month number, this goes through d to g and gives
  // kExplicit. With the name at 0, the day at 4 and neither month word nor year, it goes to f and
  // gives kPair, so the name is said first.
  auto c_ = [&]() {
    if (M.present && D.present && pos(D) <= pos(M)) return kExplicit;
    if (MN.present && D.present && pos(D) <= pos(MN)) return d();
    if (!MW.present || pos(MW) < pos(D)) return D.present ? f() : kPair;
    return D.present ? d() : kPair;
  };
  Path path;
  if (WD.present) {
    if (!M.present || pos(WD) < pos(M)) {
      // Absent names have position INT_MAX and so count as standing after the weekday; only a
      // month name or word in front of it leads to d.
      path = pos(MN) > pos(WD) && pos(MW) > pos(WD) ? c_() : d();
    } else {
      path = e_();
    }
  } else if (MN.present || MW.present || Y1.present || Y2.present || D2.present || !D.present) {
    path = c_();
  } else if (!M.present && !F.present) {
    // Only a day, perhaps with a year, is left here: kPair, unless the year stands first, which
    // ends in kExplicit.
    path = f();
  } else {
    path = kDefault;
  }

  if (path == kDefault) {
    if (X.present) r.say("P#DA#" + X.text, 0);
    char month[3] = {0, 0, 0};
    if (M.present) {
      format2DigitsRoman(M.text.c_str(), month);
    } else if (F.present) {
      // F stands in for the month when no month number was matched. On the kPair path the same
      // piece is said as a word of its own.
      format2DigitsRoman(F.text.c_str(), month);
    }
    std::string four;
    if (Y.present && !Y.text.empty()) {
      four = Y.text;
      // Two-digit years turn at 50: "49" becomes 2049 and "50" becomes 1950. One or three digits
      // are padded on the left, so "987" becomes "0987".
      if (four.size() == 2) {
        four = (four[0] < '5' ? "20" : "19") + four;
      } else if (four.size() < 4) {
        four = std::string(4 - four.size(), '0') + four;
      }
    }
    r.dateDefault(D, month, four, !YW.present ? 1 : YW.text == "rok" ? 0 : 2);
  } else {
    if (path == kPair) {
      r.dateItems("14", D, WD, D2, MN);
      if (MW.present) {
        // The nature is read after the weekday and month name are out, so the month word agrees
        // with whatever was said last.
        const int n = r.current();
        r.say(std::string("P#DA#") + (n == 0x40 ? "LOC#" : n == 0x4F ? "INSTR#" : "") + MW.text, 0);
      }
      r.dateItems("02", D, WD, D2, MN);
      if (F.present) r.say("P#DA#" + F.text, 0);
    } else if (path == kOrdered) {
      r.dateItems("4102", D, WD, D2, MN);
    } else {
      if (WD.present) r.say("P#DA#" + WD.text, 0);
      if (X.present) {
        // The preposition governs this word: after "w" its key starts with ACC#, after "przed"
        // with INSTR#. An unlisted preposition, or none, leaves the bare key.
        const char* kase = is(P, "w") ? "ACC#" : is(P, "przed") ? "INSTR#" : is(P, "do") ? "LOC#" : "";
        r.say(std::string("P#DA#") + kase + X.text, 0);
      }
      if (D.present) {
        const int n = r.current();
        std::string key;
        // The preceding word decides the day's case only if no weekday or governed word was said
        // in between. After one of those, a day without a month name takes the genitive key.
        if (!WD.present && !X.present && locative(n)) {
          key = "P#NU#CHIFFORDILOC#";
        } else if (!WD.present && !X.present && n == 0x45) {
          key = "P#NU#CHIFFORDIGEN#";
        } else if (!MN.present) {
          key = !WD.present && !X.present ? "P#DA#DAY#" : "P#NU#CHIFFORDIGEN#";
        } else {
          // With a month name the lexicon's entry for it gives the day's case, accepted as a digit
          // character or as a number. The preset 0 leads to the plain day form.
          std::uint8_t kase = 0;
          FindCasFromDico(c, ("P#NU#DECL#" + MN.text).c_str(), &kase);
          key = kase == '2' || kase == 2   ? "P#NU#CHIFFORDIGEN#"
                : kase == '3' || kase == 3 ? "P#NU#CHIFFORDILOC#"
                                           : "P#DA#DAY#";
        }
        r.say(key + twoDigits(D.text), 41);
      }
      if (D2.present) {
        // The second day takes the genitive only if the hyphen word was really said; otherwise it
        // reads as a plain day.
        const bool hyphen = r.say("P#DA#HYPHENDAY", 0) > 0;
        r.say((hyphen ? "P#NU#CHIFFORDIGEN#" : "P#DA#DAY#") + twoDigits(D2.text), 41);
      }
      if ((D.present || D2.present) && (M.present || MN.present || MW.present)) r.say("P#DA#2NDEXTRA", 0);
      if (M.present) {
        char month[3];
        format2DigitsRoman(M.text.c_str(), month);
        r.say(std::string("P#DA#MONTH#") + month, 41);
        // A month range reads as its two months joined as a day range is.
        if (M2.present) {
          // The buffer is reused, so the first month must be said before this call overwrites it.
          format2DigitsRoman(M2.text.c_str(), month);
          r.say("P#DA#HYPHENDAY", 0);
          r.say(std::string("P#DA#MONTH#") + month, 41);
        }
      }
      if (MN.present) r.say("P#DA#" + MN.text, 0);
      if (MW.present) {
        const NLPE_Word* cur = s->wordCurrent;
        // Here the word before the last one is examined, one step further back than on the kPair
        // path, to get past what was just said.
        const int n = !WD.present && !X.present && cur && cur != s->wordHeader ? natureOfWord(s, cur->previous) : -1;
        r.say(std::string("P#DA#") + (n == 0x40 ? "LOC#" : n == 0x4F ? "INSTR#" : "") + MW.text, 0);
      }
    }
    // The year, with the flags of the year word and the preposition.
    int flags;
    // With a preposition and a bare year the preposition rules: "w" before 1999 gives flag 4, and
    // so the locative ordinal in Year_pop. Flag 0 lets Year_pop judge by the preceding words.
    if (YW.present) {
      flags = YW.text == "rok" || (P.present && !MW.present && !MN.present) ? 0 : 2;
    } else if (!P.present || D.present || M.present || MN.present || MW.present) {
      flags = 1;
    } else {
      flags = is(P, "rok") ? 3 : is(P, "w") ? 4 : 0;
    }
    if (Y.present) {
      r.sayYear_pop(Y.text, flags);
    } else if (Y1.present && Y2.present && !M2.present) {
      // Both ends of a year range get the same flags, and a single year, if matched, takes
      // precedence over the range.
      r.sayYear_pop(Y1.text, flags);
      r.say("P#DA#HYPHENYEAR", 0);
      r.sayYear_pop(Y2.text, flags);
    }
  }
  if (YW.present) {
    // After "przed" with no weekday or governed word between, "r." is looked up as
    // "P#DA#r._instr".
    const bool instr = is(P, "przed") && !WD.present && !X.present && (YW.text == "r." || YW.text == "r");
    r.say("P#DA#" + YW.text + (instr ? "_instr" : ""), 0);
  }
  return 0;
}

// ---- Times ----

namespace {

// Presence is kept apart from the value because 0 is a real hour or minute: 10:00 has minutes, a
// bare 10 has none.
struct Time {
  Piece word, unit;
  bool hour = false, hour2 = false, minutes = false, minutes2 = false, seconds = false, am = false, pm = false;
  int h = 0, h2 = 0, m = 0, m2 = 0, sec = 0;
};

// Keeps the last two digits only, so 7 gives "07" and 123 gives "23".
std::string two(int n) { return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

// The word before the hour and the unit after it choose the form. With neither, the noun "godzina"
// goes in front; with a unit alone, the noun follows the number; with a word alone, its first
// letters pick the case.
void SayTimeHour_pop(NLPE_Context* c, DLSTTS* s, const Time& t) {
  const std::string hh = two(t.h);
  const std::string& w = t.word.text;
  if (!t.word.present && !t.unit.present) {
    say(c, s, "P#HR#godzina", 0);
    say(c, s, "P#TI#HOUR" + hh, 0);
  } else if (!t.word.present) {
    say(c, s, "P#NU#CHIFF2P#" + hh, 0);
    say(c, s, t.h == 1 ? "P#HR#godzina" : t.h == 2 || t.h == 3 ? "P#HR#godziny" : "P#HR#godzin", 0);
  } else if (t.unit.present) {
    // With both word and unit only the number is said here; SayTimeMin_pop adds the word after it,
    // with its number ending.
    const char* unaccented = t.h == 1    ? "P#NU#UNACC1"
                             : t.h == 2  ? "P#NU#UNACC2"
                             : t.h == 21 ? "P#NU#UNACC21"
                             : t.h == 22 ? "P#NU#UNACC22"
                                         : nullptr;
    say(c, s, unaccented ? std::string(unaccented) : "P#NU#CHIFF2P#" + hh, 0);
  } else if (w.compare(0, 2, "pr") == 0) {
    say(c, s, "P#TI#HOURINSTR" + hh, 0);
  } else if (w.compare(0, 2, "po") == 0 || (!w.empty() && (w[0] == 'd' || w[0] == 'o' || w[0] == 'w'))) {
    say(c, s, "P#TI#HOURLOC" + hh, 0);
  } else {
    say(c, s, "P#TI#HOUR" + hh, 0);
  }
}

void SayTimeMin_pop(NLPE_Context* c, DLSTTS* s, const Time& t) {
  if (t.word.present && t.unit.present) {
    const int u = t.h % 10;
    // The ending follows the hour: none for 1, "2" for 3, "p" for 5.
    say(c, s, "P#HR#" + t.word.text + (t.h == 1 ? "" : u >= 2 && u <= 4 ? "2" : "p"), 0);
    say(c, s, "P#HR#HM", 0);
  } else {
    say(c, s, t.word.present || !t.unit.present ? "P#HR#HM0" : "P#HR#HM", 0);
  }
  // In a range the start's minutes have already been said by SayTimeHour2_pop, so these are the
  // end's, read as 00 if it has none.
  if ((t.minutes2 && t.m2 != 0) || t.hour2) {
    say(c, s, "P#TI#MIN" + two(t.m2), 41);
    if (!t.unit.present) return;
  } else if (t.unit.present) {
    say(c, s, "P#NU#CHIFF2P#" + two(t.m), 41);
  } else {
    say(c, s, "P#TI#MIN" + two(t.m), 41);
    return;
  }
  const int u = t.m % 10;
  say(c, s, "P#HR#" + lowered(c, t.unit.text) + (t.m == 1 ? "1" : "") + (u >= 2 && u <= 4 ? "2" : ""), 0);
}

// Declared ahead because SayTimeHour2_pop calls it before its definition.
void SayTimeSec_pop(NLPE_Context* c, DLSTTS* s, const Time& t);

// The start's minutes (or its seconds, when they stand before the second hour), the hyphen and the second
// hour.
void SayTimeHour2_pop(NLPE_Context* c, DLSTTS* s, const Time& t, bool startSeconds) {
  if (startSeconds) {
    SayTimeSec_pop(c, s, t);
  } else {
    // A start without minutes still gets the key for 00 here.
    say(c, s, "P#TI#MIN" + two(t.m), 41);
  }
  say(c, s, "P#HR#HYPHEN", 0);
  say(c, s, "P#TI#HOURLOC" + two(t.h2), 0);
}

void SayTimeSec_pop(NLPE_Context* c, DLSTTS* s, const Time& t) {
  say(c, s, t.m > 0 ? "P#HR#HMS" : "P#HR#HMS0", 0);
  // For 10:03:02 this function says HMS, minute 03, MINUTES, the number 02 and SECONDS. The minute
  // figure is dropped only when hour and minutes are both zero.
  if (t.m != 0 || t.h != 0) say(c, s, "P#TI#MIN" + two(t.m), 41);
  if (t.sec != 0) {
    say(c, s, t.m == 0 ? "P#HR#MS0" : t.m == 1 ? "P#HR#MINUTE1" : t.m <= 4 ? "P#HR#MINUTES" : "P#HR#MINUTEP", 0);
  }
  say(c, s, (t.sec == 1 || t.sec == 2 ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#") + two(t.sec), 41);
  say(c, s, t.sec == 1 ? "P#HR#SECOND" : t.sec >= 2 && t.sec <= 4 ? "P#HR#SECONDS" : "P#HR#SECONDP", 0);
}

}  // namespace

int sayTime_pop(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  Piece e[kMinutes2 + 1];
  for (int k = 0; k <= kMinutes2; ++k) e[k] = piece(c, wi, k);
  if (!wi->match && e[kHour].present) {
    // Without recorded pieces the token reads as hours, minutes and seconds in digits.
    const std::string text = e[kHour].text;
    std::string parts[3];
    int n = 0;
    // Each run of digits fills one part and any other character closes it, so "10:15" gives "10",
    // "15" and an empty third part. The loop stops once three runs are closed.
    for (std::size_t i = 0; i < text.size() && n < 3; ++i) {
      if (text[i] >= '0' && text[i] <= '9') {
        parts[n] += text[i];
      } else if (!parts[n].empty()) {
        ++n;
      }
    }
    const int order[3] = {kHour, kMinutes, kSeconds};
    for (int k = 0; k < 3; ++k) {
      e[order[k]].present = !parts[k].empty();
      e[order[k]].text = parts[k];
    }
  }
  Time t;
  t.word = e[kWord];
  t.word.text = lowered(c, t.word.text);
  t.unit = e[kUnit];
  // Only the first four digits are used, which keeps the value well inside an int; a piece without
  // digits gives 0.
  auto number = [&](int entry, bool* present, int* v) {
    *present = e[entry].present;
    const std::string d = digitsOnly(c, e[entry].text);
    *v = static_cast<int>(value(d.substr(0, 4)));
  };
  number(kHour, &t.hour, &t.h);
  number(kHour2, &t.hour2, &t.h2);
  number(kMinutes, &t.minutes, &t.m);
  number(kMinutes2, &t.minutes2, &t.m2);
  number(kSeconds, &t.seconds, &t.sec);
  // Minutes first matched after the second hour are the range end's ("10-12:30"), not the start's.
  if (t.hour2 && t.minutes && !t.minutes2 && e[kMinutes].start > e[kHour2].start) {
    t.minutes2 = true;
    t.m2 = t.m;
    // In "10-12:30" the minutes stand after the 12, so they become m2 = 30. The start's are
    // cleared, or the start hour would be read with the end's minutes.
    t.minutes = false;
    t.m = 0;
  }
  t.am = e[kAm].present;
  t.pm = e[kPm].present;
  if (t.word.present && !t.unit.present) {
    say(c, s, "P#HR#" + t.word.text, 0);
    // A word such as "w godzinach" has 'w' first and 'g' third; before a range it is followed by
    // "od".
    if (t.hour2 && t.word.text.size() > 2 && t.word.text[0] == 'w' && t.word.text[2] == 'g') say(c, s, "P#DA#od", 0);
  }
  if (t.hour) {
    bool done = false;
    // Noon and midnight stand only for a lone time: "12-14" keeps its range.
    if (t.m == 0 && !t.hour2) {
      if (t.h == 12 && !t.seconds && !t.am && !t.pm && !t.word.present) {
        // The time counts as done only if the lexicon word was really said; when it is missing,
        // the hour is read in the ordinary way.
        done = say(c, s, "P#HR#NOON", 0) > 0;
      } else if (t.h == 0 && !t.seconds) {
        done = say(c, s, "P#HR#MIDNIGHT", 0) > 0;
      }
    }
    if (done) return 0;
    SayTimeHour_pop(c, s, t);
  }
  // Seconds before the second hour are the start's ("10:15:30-12"): said before the hyphen, not after
  // the end's hour. Seconds after it go with the end's hour and minutes.
  const bool startSeconds = t.hour2 && t.seconds && e[kSeconds].start < e[kHour2].start;
  if (t.hour2) SayTimeHour2_pop(c, s, t, startSeconds);
  if (startSeconds) {
    if (t.minutes2) SayTimeMin_pop(c, s, t);
  } else if (t.seconds) {
    // SayTimeSec_pop reads h and m, so for "10-12:30:15" it gets a copy holding 12 and 30 in place
    // of the start's values.
    Time at = t;
    if (t.hour2) {
      at.h = t.h2;
      at.m = t.m2;
    }
    SayTimeSec_pop(c, s, at);
  } else if (t.minutes || t.minutes2) {
    SayTimeMin_pop(c, s, t);
  }
  if (t.am) say(c, s, "P#HR#am", 0);
  if (t.pm) say(c, s, "P#HR#pm", 0);
  return 0;
}

}  // namespace speech
