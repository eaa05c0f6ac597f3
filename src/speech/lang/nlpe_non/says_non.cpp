// The Norwegian readers, on the German readers' frame (pieces, money, telephone and fraction steps).
#include <cstring>
#include <string>

#include "lang/common/ClockReader.h"
#include "lang/common/DateReader.h"
#include "lang/common/Frames.h"
#include "lang/common/KeyReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/NumberTokens.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/ReaderSlots.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_non/nlpe_non.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

constexpr std::uint8_t kMoneyKind = 9;
constexpr std::uint8_t kAfterMarkKind = 12;

// What follows a number: the next token's first character; none before a token of kind 12 unless this
// one is an amount.
char followingNumber(const NLPE_WordIn* wi) {
  // Reads only the token after this one and hands back a single character, which sayNumtoPho_non
  // uses to pick the form of the last two digits. An amount skips the test for kind 12, so it
  // still sees that token's first character.
  const NLPE_WordIn* next = wi ? wi->next : nullptr;
  if (next && wi->type != kMoneyKind && next->type == kAfterMarkKind) return 0;
  return lang::following(wi);
}

// The list's header is a sentinel and not a token, so while it is current the kind counts as 0,
// the same as with no current token.
std::uint8_t currentKind(const DLSTTS* s) {
  return s->wordInCurrent && s->wordInCurrent != s->wordInHeader ? s->wordInCurrent->type : 0;
}

// sayNumtoPho_non skips leading zeros without a sound, so they are spelled here first, and the
// count that comes back is the offset where the number proper starts. "05" thus keeps its zero. If
// the zeros use up the whole text, the call has an empty string left and says nothing more.
void sayWithZeros(NLPE_Context* c, DLSTTS* s, const std::string& digitText, char next, int mode) {
  sayNumtoPho_non(c->layerArena, c, s, digitText.c_str() + lang::spellLeadingZeros(c, s, digitText), next, mode);
}

void sayKeyOrSingular(NLPE_Context* c, DLSTTS* s, const std::string& key, bool singular) {
  if (singular) {
    sayFirst(c, s, {key + "sing", key});
  } else {
    say(c, s, key);
  }
}

using NumberPieces = lang::AmountTokenPieces;

// The order of speech is number sign, integer, then currency or unit, then decimals with their own
// word. The pieces come in by value because the number sign is removed from them below, and the
// caller's copy must stay as it was.
void sayNum(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, NumberPieces n) {
  const std::string integer = lang::digitsOnly(c, n.integer.text);
  const std::string decimals = lang::digitsOnly(c, n.decimals.text);
  // A number sign arrives in the currency's piece. It is said ahead of the digits and the piece is
  // then cleared, or the branches below would say it again as money after the number.
  if (n.currency.present && among(n.currency.text, {"#", "N.", "n.", "Nn.", "nn."})) {
    say(c, s, "P#CU#" + n.currency.text);
    n.currency = Piece{};
  }
  const bool currency = n.currency.present;
  const bool magnitude = n.magnitude.present;
  const std::int64_t decimalValue = value(decimals);
  const NLPE_WordIn* previous = wi->previous && wi->previous != s->wordInHeader ? wi->previous : nullptr;
  // The marker makes the number an ordinal, except right after a token of kind 12, where it stays
  // a cardinal.
  const int mode = n.marker.present && !(previous && previous->type == kAfterMarkKind) ? 1 : 0;

  if (!integer.empty()) {
    // Only five digits or more with a leading zero go this way: "00123" is spelled out, while
    // "0123" has its zero spelled and is then read as 123.
    if (integer[0] == '0' && integer.size() > 4) {
      // Spelled whole, digit by digit (the letter speller passes over digits).
      for (char digit : integer) saySpellLetter(s, c, digit, false);
    } else {
      sayWithZeros(c, s, integer, followingNumber(wi), mode);
    }
  }
  // A currency normally follows the integer directly, as in "12,50" read as 12, currency, 50. With
  // a magnitude and decimals that are not zero it has to wait, since "2,5" of a magnitude needs
  // both digits before the magnitude and the currency; that case is finished after the decimals.
  if (currency && !(magnitude && decimalValue != 0)) {
    lang::sayMoneyInteger(integer, decimalValue != 0, "P#CU#" + lang::currencyWord(c, n.currency.text, false),
                          magnitude ? "P#CU#" + lang::caseMapped(c, n.magnitude.text) : "", lang::sayerOf(c, s));
  } else if (!currency && n.unit.present && decimals.empty()) {
    // The singular needs a value of exactly 1 and no magnitude. A unit with decimals does not get
    // here; it is said after them at the end.
    sayKeyOrSingular(c, s, "P#CU#" + lang::caseMapped(c, n.unit.text), value(integer) == 1 && !magnitude);
    return;
  }
  // Zero decimals are silent only for money: "12,00" with a currency stops here, while the same
  // digits without one go on and have their zeros read.
  if (decimals.empty() || (decimalValue == 0 && currency)) return;
  std::string part = decimals;
  lang::sayDecimalSign(currency && !magnitude, !integer.empty(), n.separator, part, {0, 0}, lang::sayerOf(c, s));
  lang::spellZerosPastCents(c, s, currency && !magnitude, part);
  // For money without a magnitude no zeros are spelled at this step, and "05" comes out as 5
  // because sayNumtoPho_non skips them. Otherwise the zeros are spoken and the rest starts after
  // them.
  const std::size_t zeros = currency && !magnitude ? 0 : lang::spellLeadingZeros(c, s, part);
  // The length still counts the leading zeros, so "012" is a zero and then the number 12, while
  // "0012" has its last two digits said one by one.
  if (part.size() < 4) {
    sayNumtoPho_non(c->layerArena, c, s, part.c_str() + zeros, lang::following(wi), 0);
  } else {
    lang::sayDigits(c, s, part.substr(zeros));
  }
  if (currency) {
    // Reached with a magnitude only when the decimals are not zero, which is the case held back
    // above, so the currency is not said twice.
    if (magnitude) {
      say(c, s, "P#CU#" + lang::caseMapped(c, n.magnitude.text));
      say(c, s, "P#CU#" + lang::currencyWord(c, n.currency.text, false));
    } else {
      sayKeyOrSingular(c, s, "P#CU#" + lang::currencyWord(c, n.currency.text, true) + "#C", decimalValue == 1);
    }
  } else if (n.unit.present) {
    say(c, s, "P#CU#" + lang::caseMapped(c, n.unit.text));
  }
}

// A telephone digit group: four as two pairs, five or more digit by digit, up to three as one number.
void sayTeleph_non(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const std::string& group) {
  lang::pauseItem(c, s);
  // The second pair can start with a zero, which sayWithZeros keeps: "2205" is 22, a pause, then
  // zero and 5.
  if (group.size() == 4) {
    sayWithZeros(c, s, group.substr(0, 2), followingNumber(wi), 0);
    lang::pauseItem(c, s);
    sayWithZeros(c, s, group.substr(2), followingNumber(wi), 0);
  } else if (group.size() >= 5) {
    lang::sayDigits(c, s, group);
  } else {
    sayWithZeros(c, s, group, followingNumber(wi), 0);
  }
}

// The year of a numeric date in four digits: a two-digit year is of this century up to 49.
std::string fullYear(const NLPE_Context* c, const std::string& text) {
  std::string d = lang::digitsOnly(c, text);
  // The first digit alone decides: "49" gives "2049" and "50" gives "1950". This must run before
  // the padding below, which would turn "05" into "0005".
  if (d.size() == 2) d = (d[0] <= '4' ? "20" : "19") + d;
  // Longer texts keep their last four digits, and shorter ones, even an empty one, are filled with
  // zeros on the left, so the result has exactly four.
  if (d.size() > 4) d = d.substr(d.size() - 4);
  while (d.size() < 4) d = "0" + d;
  return d;
}

}  // namespace

// Works from the largest group down: billions, millions, thousands, then the last three digits. A
// value of zero says nothing and still returns 1, so a caller that wants zeros heard must spell
// them beforehand.
int sayNumtoPho_non(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitText, char next, int mode) {
  if (!arena || !c || !s || !digitText) return 0;
  while (*digitText == '0') ++digitText;
  if (!*digitText) return 1;
  char r[16];
  // The digits are turned round so that an index is a power of ten. "1234567" becomes "7654321":
  // the millions pair is at 7 and 6, the hundreds of thousands at 5, the thousands pair at 4 and
  // 3.
  sayNumRevert(digitText, r);
  const auto length = static_cast<int>(std::strlen(r));
  // Places beyond the number's length read as '0', so short numbers pass through the same group
  // tests as long ones.
  auto at = [&](int i) { return i < length ? r[i] : '0'; };
  const bool ordinal = mode == 1 || mode == 5;
  const std::string pl = "P#NU#CHIFF2PL#";

  struct Scale {
    int low;
    const char* singular;
    const char* plural;
    const char* general;
    const char* ordinal;
  };
  // Each row's low is the index of the group's units digit. The order matters, as the larger group
  // has to be spoken first.
  const Scale scales[] = {
      {9, "P#NU#BILLIONS", "P#NU#BILLIONP", "P#NU#BILLION#BILLION", "P#NU#BILLORDI#BILLION"},
      {6, "P#NU#MILLIONS", "P#NU#MILLIONP", "P#NU#BILLION#MILLION", "P#NU#BILLORDI#MILLION"},
  };
  for (const Scale& k : scales) {
    const char h = at(k.low + 2);
    const std::int64_t v = digits(r, k.low + 1, k.low);
    if (h != '0') say(c, s, std::string("P#NU#HUNDRED#") + h);
    if (h == '0' && v == 0) continue;
    say(c, s, pl + lang::tuOf(r, k.low + 1, k.low));
    // The ordinal form belongs to the last group that is not zero. With nothing below the group,
    // as in 2000000 for the millions, it goes here; otherwise a later group carries it.
    if (ordinal && digits(r, k.low - 1, 0) == 0) {
      say(c, s, k.ordinal);
    } else if (v == 1 && (k.low == 6 || digits(r, 8, 6) != 0)) {
      // A millions pair of 1 asks for the singular in each case, a billions pair of 1 only when a
      // millions group follows. 1000000000 therefore falls through to the general key.
      sayFirst(c, s, {k.singular, k.general});
    } else if (v >= 2) {
      sayFirst(c, s, {k.plural, k.general});
    } else {
      say(c, s, k.general);
    }
  }
  {
    const char h = at(5);
    const std::int64_t v = digits(r, 4, 3);
    // 234000 is said as hundred 2, the pair 34 in its after-hundreds form, then thousand. 200000
    // has no pair, so thousand follows the hundred directly, and 1000 takes the special key for
    // one before thousand.
    if (h != '0') say(c, s, std::string("P#NU#HUNDRED#") + h);
    if (v >= 2) {
      say(c, s, (h != '0' ? std::string("P#NU#CHIFF2PS#") : pl) + lang::tuOf(r, 4, 3));
    } else if (v == 1) {
      say(c, s, "P#NU#THOUSANDS1");
    }
    if (h != '0' || v != 0)
      say(c, s, ordinal && digits(r, 2, 0) == 0 ? "P#NU#BILLORDI#THOUSAND" : "P#NU#BILLION#THOUSAND");
  }
  // A true result means the last group needs nothing more. Below this only the final two digits
  // are said; the hundreds digit merely helps to choose their form.
  if (sayLastGroup(arena, c, s, r, mode, ordinal)) return 1;
  const char h = at(2);
  const std::string lastTwo = tuOf(r, 1, 0);
  // True when any digit above the last pair is not zero: for 105 and 1045, but not for 45.
  const bool higher = digits(r, 11, 2) != 0;
  const std::uint8_t* punctuation = c->natureLists[2];
  std::string prefix;
  // Before a character of this list only the hundreds digit counts, so 1045 takes the plain form
  // here, though in the other two branches its thousands would give it the form used after higher
  // digits.
  if (lang::inList(c->natureLists[0], next)) {
    prefix = h != '0' ? "P#NU#CHIFF2PS#" : pl;
  } else if (punctuation && (next == '_' || lang::inList(punctuation, next))) {
    // The separate money form is used only for a bare pair at the end or before punctuation,
    // inside an amount's token. Without a punctuation list even '_' goes to the last branch.
    prefix = higher ? "P#NU#CHIFF2PS#" : currentKind(s) == kMoneyKind ? "P#NU#CHIFF2P#" : pl;
  } else {
    prefix = higher ? "P#NU#CHIFF2PS#" : pl;
  }
  say(c, s, prefix + lastTwo);
  return 1;
}

int sayNumber_non(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readAmount(c, s, wi, [&](const NumberPieces& n) { sayNum(s, c, wi, n); });
}

namespace {

// The denominator in the fraction's form; under a numerator of one its own last word drops its last two
// codes, the singular.
void FractionDenumerator_non(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::string& top,
                             const std::string& bottom) {
  // Remembered before the denominator is said, so that the test below can tell a newly made word
  // from the numerator's; cutting the latter would damage a word already finished.
  NLPE_Word* numeratorWord = s->wordCurrent;
  sayNumtoPho_non(c->layerArena, c, s, bottom.c_str(), followingNumber(wi), 5);
  NLPE_Word* made = s->wordCurrent;
  // Applies to "1/4" but not to "3/4" or "1/2". The transcription ends at a zero code, so writing
  // a zero two places earlier shortens it, and the length test keeps at least one code.
  if (top == "1" && bottom != "1" && bottom != "2" && made && made != numeratorWord && made != s->wordHeader &&
      made->transcription) {
    std::size_t n = 0;
    while (made->transcription[n]) ++n;
    if (n > 2) made->transcription[n - 2] = 0;
  }
}

}  // namespace

int sayFraction_non(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readFraction(c, s, wi, [&](const std::string& top, const std::string& bottom) {
    sayNumtoPho_non(c->layerArena, c, s, top.c_str(), bottom.empty() ? '_' : bottom[0], 0);
    FractionDenumerator_non(c, s, wi, top, bottom);
  });
}

int sayTime_non(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  // Returns 1 for a missing argument and 0 once the time is said, the reverse of sayNumtoPho_non.
  if (!s || !c || !wi) return 1;
  const Piece hours = piece(c, wi, 0), minutes = piece(c, wi, 2), seconds = piece(c, wi, 4), lead = piece(c, wi, 6),
              more1 = piece(c, wi, 8), more2 = piece(c, wi, 10);
  // A range's end: its own entries, else the hours' and minutes' pieces matched again ("10.15-12.30").
  const Piece hours2 = lang::rangeEnd(c, wi, 1, 0), minutes2 = lang::rangeEnd(c, wi, 3, 2);
  const lang::TimeEnds ends = lang::timeEnds(c, wi, hours2, minutes, minutes2, seconds, 4);
  const auto digits = [&](const Piece& p) { return two(lang::digitsOnly(c, p.text)); };
  const std::string hourDigits = lang::digitsOnly(c, hours.text);
  const std::string hh = two(hourDigits), mm = digits(minutes), mm2 = digits(minutes2), ss = digits(seconds);
  const std::int64_t h = value(hh), m = value(mm), m2 = value(mm2), sec = value(ss);
  // For 10:01:05 this says the link after the hour, minute 01, the link for a single minute, 05
  // and the plural word for seconds. Minutes are left out when hour and minutes are both zero, so
  // 00:00:30 goes straight to its seconds.
  const auto saySeconds = [&](std::int64_t hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
    const std::string mins = digits(minutesPiece), secs = digits(secondsPiece);
    const std::int64_t mv = value(mins), sv = value(secs);
    say(c, s, mv > 0 ? "P#HR#HMS" : "P#HR#HMS0");
    if (mv != 0 || hourValue != 0) say(c, s, "P#TI#MIN" + mins);
    say(c, s, mv == 0 || sv == 0 ? "P#HR#MS0" : mv == 1 ? "P#HR#MS1" : "P#HR#MS");
    say(c, s, "P#NU#CHIFF2PL#" + secs);
    if (sv >= 1) say(c, s, sv == 1 ? "P#HR#SECOND" : "P#HR#SECONDS");
  };
  // Each end with minutes or seconds of its own says them after its own hour.
  const auto sayOwn = [&](std::int64_t hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
    // Seconds are tested first because saySeconds says the minutes too; an end with neither piece
    // adds nothing to its hour.
    if (secondsPiece.present) {
      saySeconds(hourValue, minutesPiece, secondsPiece);
    } else if (minutesPiece.present) {
      lang::sayClockMinutes(c, s, value(digits(minutesPiece)), digits(minutesPiece), 0);
    }
  };
  // An hour written "08" takes its key from the minutes' set. "00" is excluded and keeps the hour
  // key, as its value is zero.
  const bool leadingZero = hourDigits.size() > 1 && hourDigits[0] == '0' && h != 0;
  const std::string hh2 = digits(hours2);
  const auto own = [&](bool end) {
    end ? sayOwn(value(hh2), ends.minutes2, ends.seconds2) : sayOwn(h, ends.minutes, ends.seconds);
  };
  const auto rest = [&] {
    if (seconds.present) {
      saySeconds(h, minutes, seconds);
    } else if (minutes.present) {
      lang::sayClockMinutes(c, s, m, minutes2.present && m2 != 0 ? mm2 : mm, 0);
    }
  };
  // Noon and midnight stand only for a lone time ("12:00-14:00" keeps its range), and midnight, like
  // noon, only on the full minute: 00:00:30 keeps its seconds.
  lang::sayClockFrame(c, s,
                      {.leadKey = lead.present ? "P#HR#" + lang::caseMapped(c, lead.text) : "",
                       .hour = hours.present,
                       .hourKey = (leadingZero ? "P#TI#MIN" : "P#TI#HOUR") + hh,
                       .hourValue = h,
                       .lone = m == 0 && sec == 0 && !hours2.present,
                       .noon = !lead.present && !more1.present && !more2.present,
                       .apart = ends.apart,
                       .endHourKey = hours2.present ? "P#TI#HOUR" + hh2 : "",
                       .own = own,
                       .rest = rest,
                       .markKey = ""});
  return 0;
}

int sayTel_non(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readPhoneByGroups(c, s, wi, [&](const std::string& group) { sayTeleph_non(s, c, wi, group); });
}

// The '_' makes the year read as if nothing followed it, whatever stands next in the text.
int sayYear_non(DLSTTS* s, NLPE_Context* c, const char* year, int flags) {
  if (!s || !c || !year) return 1;
  // Without the century's word the year is one number.
  lang::sayYearOr(c, s, year, flags, {0, "P#NU#CHIFF2PS#", 0},
                  [&](const std::string& all) { sayWithZeros(c, s, all, '_', 0); });
  return 0;
}

namespace {

// A date of a day and a month number and perhaps a year.
void DateDefault_non(DLSTTS* s, NLPE_Context* c, const std::string& day, const std::string& month, const Piece& year) {
  lang::NumericDateRules rules;
  rules.keys = {nullptr, "P#DA#LINK", nullptr, "P#DA#MONTH#", 0, 0, 0, 0};
  // Two-digit years are widened before they are spoken, so "49" is read as 2049. A date without a
  // year leaves this step silent.
  rules.year = [&] {
    if (year.present) sayYear_non(s, c, fullYear(c, year.text).c_str(), 0);
  };
  lang::sayNumericDate(c, s, day, month, rules);
}

}  // namespace

int sayDate_non(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  const Piece d = piece(c, wi, 0), w = piece(c, wi, 2), m = piece(c, wi, 4), n = piece(c, wi, 6), y1 = piece(c, wi, 12),
              y2 = piece(c, wi, 14), n2 = piece(c, wi, 18), extra = piece(c, wi, 24);
  // A range's second day and month are the day's and the month's pieces matched again ("5.-7.5.").
  Piece d2, m2;
  // The range flags come from the text itself: an empty second match means there is no second day
  // or month.
  d2.text = d.present ? lang::secondPiece(c, wi, 0) : "";
  d2.present = !d2.text.empty();
  m2.text = m.present ? lang::secondPiece(c, wi, 4) : "";
  m2.present = !m2.text.empty();
  // Has to run before anything is spoken, since a day or month outside the calendar sends the
  // whole token to be read as plain numbers instead.
  if (lang::offCalendar(wi, {d.text, d2.text}, {m.text, m2.text})) return sayTokenNumbers(s, c, wi);
  Piece y = piece(c, wi, 8);
  if (!y.present) y = piece(c, wi, 10);
  // The short way for a date such as "5.7.49", with one day, a month number and perhaps a year. A
  // weekday, a month name, a second day or a year range needs the ordering below.
  if (!w.present && !n.present && !n2.present && !y1.present && !y2.present && !d2.present && d.present && m.present) {
    DateDefault_non(s, c, two(lang::digitsOnly(c, d.text)), two(lang::digitsOnly(c, m.text)), y);
    return 0;
  }
  // The order has no starting value; each branch of the choice below sets it.
  enum Order { kDayFirst, kMonthNameFirst, kWeekdayFirst } order;
  const auto testD = [&] {
    return atOrAfter(n, d) || atOrAfter(n2, d) || atOrAfter(d, y) ? kDayFirst : kMonthNameFirst;
  };
  const auto testC = [&] { return atOrAfter(m, d) ? kDayFirst : testD(); };
  const auto testB = [&] { return m.present ? testC() : testD(); };
  // The three comparisons before testB are the ones testD makes, so testB answers kDayFirst here.
  // A date without a weekday is therefore read day first or weekday first, and kMonthNameFirst can
  // come only from the two earlier branches for a date with a weekday.
  const auto testE = [&] {
    if (atOrAfter(m, d)) return kDayFirst;
    if (atOrAfter(n, d) || atOrAfter(n2, d) || atOrAfter(d, y)) return testB();
    return kWeekdayFirst;
  };
  if (w.present) {
    if (m.present && atOrAfter(w, m)) {
      order = testC();
    } else if (atOrAfter(w, n) || atOrAfter(w, n2)) {
      order = testB();
    } else {
      order = testE();
    }
  } else {
    order = testE();
  }
  const std::string day = lang::digitsOnly(c, d.text), secondDay = lang::digitsOnly(c, d2.text);
  const std::string weekday = w.present ? lang::caseMapped(c, w.text) : "";
  const std::string name = n.present ? lang::caseMapped(c, n.text) : "";
  const std::string name2 = n2.present ? lang::caseMapped(c, n2.text) : "";
  const std::string more = extra.present ? lang::caseMapped(c, extra.text) : "";
  // The digits of o pick parts by their place in the list after it, counted from 0: "130" is
  // weekday, extra word and day, and "45" the two names.
  const auto items = [&](const char* o) { lang::dateItems(c, s, o, day, weekday, secondDay, more, name, name2); };
  const auto rangeDay = [&] {
    // Does nothing without a second day, so the branches below can call it unconditionally.
    if (!d2.present) return;
    say(c, s, "P#DA#HYPHENDAY");
    say(c, s, "P#DA#DAY#" + two(secondDay));
  };
  if (order == kDayFirst && d2.present && m.present && m2.present) {
    // A day range across two months: each day with its own month.
    items("130");
    // For "30.6.-2.7." this gives day 30 with month 06, then the hyphen, then day 02 with month
    // 07.
    say(c, s, "P#DA#2NDEXTRA");
    say(c, s, "P#DA#MONTH#" + two(lang::digitsOnly(c, m.text)));
    rangeDay();
    say(c, s, "P#DA#2NDEXTRA");
    say(c, s, "P#DA#MONTH#" + two(lang::digitsOnly(c, m2.text)));
    items("45");
  } else if (order == kDayFirst) {
    items("130");
    rangeDay();
    if (m.present || m2.present || n.present || n2.present) say(c, s, "P#DA#2NDEXTRA");
    if (m.present && !m2.present) say(c, s, "P#DA#MONTH#" + two(lang::digitsOnly(c, m.text)));
    items("45");
  } else if (order == kMonthNameFirst) {
    items("410");
    rangeDay();
  } else {
    // The list already holds the second day, so rangeDay is not called in this order; it would be
    // said twice.
    items("1402");
  }
  lang::sayDateYears(c, s, y, y1, y2, m2.present, [&](const std::string& year) { sayYear_non(s, c, year.c_str(), 0); });
  return 0;
}

int non_says_init(NLPE_Context* c) {
  // All five readers have the same signature, so two swapped entries would still compile. Keep the
  // order of number, telephone, date, time, fraction, which pob_says_init uses too.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_non, sayTel_non, sayDate_non, sayTime_non, sayFraction_non}));
}

}  // namespace speech
