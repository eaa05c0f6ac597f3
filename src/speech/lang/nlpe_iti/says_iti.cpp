// The Italian readers: numbers, amounts, fractions, telephone numbers, years, dates and times become
// words of the voice's lexicon under "P#" keys. The pieces of a token come from its recognition match,
// by entry of the kind's list:
//   number     0 integer, 2 decimals, 4 ordinal suffix, 6 currency sign, 8 unit, 10 currency word, 12
//   fraction   0 numerator, 2 denominator, 4
//   telephone  0 word before, 2 the number, 4 word after, 6 extension
//   date       0 day (its second piece the day ending a range), 2 weekday, 4 month number (its second
//              piece the month ending a range), 6 month name, 8 (else 10) year, 12 and 14 (or 16) the
//              years of a range, 18 a second name, 24 a name before the day, 26 an era word
//   time       0 hours and 2 minutes (their second pieces those ending a range), 4 seconds, 6, 8 morning
//              mark, 10 afternoon mark, 12 a range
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
#include "lang/common/ReversedNumber.h"
#include "lang/common/TimeReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

namespace {

using namespace lang::natures;
using Piece = SaysPiece;
using lang::intOf;
using lang::oneOf;
// Key endings such as "P#TI#MIN05" are built with it from a piece's digits, and the leading
// character it leaves decides whether a zero is spoken.
constexpr auto two = lang::format2;

// An empty string counts as all zeros too, so sayAmountRest_iti asks for non-empty decimals before
// it uses the answer.
bool allZero(const std::string& t) { return t.find_first_not_of('0') == std::string::npos; }

// Changes A to Z alone. Other bytes, accented capitals among them, pass through and reach the
// lexicon key as written.
std::string lower(std::string t) {
  for (char& ch : t) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return t;
}

// Holds the reading of one token. The token, its context and the speaking steps come from the
// base; the sayX_iti functions run number, fraction, telephone, date or time through
// lang::readToken. Years without words of their own, country codes and emergency numbers go
// through cardinal to sayNum_iti, and from there to sayNumtoPho_iti, so a change in that last one
// is heard in nearly every kind of token.
struct Reader : lang::KeyReader {
  // ---- The number reader ----
  int sayNumtoPho_iti(const std::string& text, char q, int mode) {
    const int before = made;
    const lang::ReversedNumber num(text);
    if (num.empty()) return 0;
    const bool cardinal = mode == 0;
    // Billions.
    if (num.value(11, 9) != 0) {
      // Positions count from the units at 0, so 11 is the hundreds digit of this group and 10 to 9
      // its last two digits: 321000000000 gives h '3' and t 21.
      const char h = num.at(11);
      const auto t = num.value(10, 9);
      if (h != '0') say(std::string("P#NU#HUNDRED#") + h, kNum);
      if (t == 1) {
        say("P#NU#BILLIONS1", kNum);
      } else if (t > 1) {
        // The last digit of the group picks the form: 21 takes CHIFF2P#21, 22 takes CHIFF2PL#22.
        say((num.at(9) == '1' ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#") + num.two(9), kNum);
      }
      // t can be 0 or 1 behind a hundreds digit, and the group is plural then: 100000000000 says
      // HUNDRED#1 and BILLION#BILLIONS.
      const std::string zeroForm = h != '0' ? "P#NU#BILLION#BILLIONS" : "P#NU#BILLION#BILLION";
      if (cardinal || num.value(8, 0) != 0) {
        // 1200000000 has t 1 and millions below it, so BILLIONS is offered first and
        // BILLION#BILLION second. 1000200000 has no millions and goes straight to the second.
        if (t == 1 && num.value(8, 6) != 0) {
          sayFirst({"P#NU#BILLIONS", zeroForm}, kNum);
        } else if (t <= 1) {
          say(zeroForm, kNum);
        } else if (num.value(8, 6) != 0) {
          sayFirst({"P#NU#BILLIONP", "P#NU#BILLION#BILLIONS"}, kNum);
        } else {
          say("P#NU#BILLION#BILLIONS", kNum);
        }
      } else if (!(mode == 2 && say("P#NU#BILLIONORDI", kNum))) {
        // Nothing follows the group, so the ordinal ending belongs to this word: 2000000000 in
        // mode 1 gives CHIFF2PL#02 and BILLORDI#BILLION. Mode 2 tries its own key first and comes
        // here when that say fails.
        say("P#NU#BILLORDI#BILLION", kNum);
      }
    }
    // Millions.
    if (num.value(8, 6) != 0) {
      const char h = num.at(8);
      const auto t = num.value(7, 6);
      if (h != '0') say(std::string("P#NU#HUNDRED#") + h, kNum);
      if (t == 1) {
        say("P#NU#MILLIONS1", kNum);
      } else if (t > 1) {
        say((num.at(6) == '1' ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#") + num.two(6), kNum);
      }
      // The choice of form does not look at the thousands here, unlike the billions, which look at
      // the group below them.
      if (cardinal || num.value(5, 0) != 0) {
        if (t == 1) {
          sayFirst({"P#NU#MILLIONS", h != '0' ? "P#NU#BILLION#MILLIONS" : "P#NU#BILLION#MILLION"}, kNum);
        } else if (t > 1) {
          sayFirst({"P#NU#MILLIONP", "P#NU#BILLION#MILLIONS"}, kNum);
        } else {
          say("P#NU#BILLION#MILLIONS", kNum);
        }
      } else if (!(mode == 2 && say("P#NU#MILLIONORDI", kNum))) {
        say("P#NU#BILLORDI#MILLION", kNum);
      }
    }
    // Thousands: one thousand is its own word, with no number word before it.
    if (num.value(5, 3) != 0) {
      const char h = num.at(5);
      const auto t = num.value(4, 3);
      if (h != '0') say(std::string("P#NU#HUNDRED#") + h, kNum);
      // 1000 has h '0' and t 1, so neither branch speaks and the singular THOUSAND stands alone.
      // 101000 gives HUNDRED#1, THOUSANDS1 and the plural THOUSANDS.
      if (t > 1) {
        say("P#NU#CHIFF2PL#" + num.two(3), kNum);
      } else if (t == 1 && h != '0') {
        say("P#NU#THOUSANDS1", kNum);
      }
      if (cardinal || num.value(2, 0) != 0) {
        say(h == '0' && t <= 1 ? "P#NU#BILLION#THOUSAND" : "P#NU#BILLION#THOUSANDS", kNum);
      } else if (!(mode == 2 && say("P#NU#THOUSANDORDI", kNum))) {
        say("P#NU#BILLORDI#THOUSAND", kNum);
      }
    }
    // Units.
    if (lang::sayHundredOrOrdinal(*this, num, mode, !cardinal, kNum)) return made - before;
    const auto t = num.value(1, 0);
    if (!cardinal) {
      say("P#NU#CHIFFORDI#" + num.two(0), kNum);
      return made - before;
    }
    // Before a vowel or a pause the full form; else the form the token's kind or gender asks for.
    const int cls = q ? sayNature(c, static_cast<std::uint8_t>(q)) : -1;
    std::string prefix = "P#NU#CHIFF2PL#";
    if (!(cls == 0 || cls == 2 || q == '_')) {
      // Outside the full-form cases the prefix changes for a listed token or a feminine 1 and
      // otherwise stays. With q 'f', "1" gives CHIFF2PS#01 while "2" keeps CHIFF2PL#02.
      if (wi->type == kKindListed) {
        prefix = "P#NU#CHIFF2P#";
      } else if (q == 'f' && t == 1) {
        prefix = "P#NU#CHIFF2PS#";
      }
    }
    say(prefix + num.two(0), kNum);
    return made - before;
  }

  void digitsAlone(const std::string& d) { sayDigitsAlone(d, kNum); }

  // ---- Numbers and amounts ----
  struct Amount : SaysAmount {
    // The first character of what follows, kept by sayNum_iti when neither the currency word, the
    // sign nor a next token supplies a gender.
    char q = 0;
  };

  // Takes the amount by value because takeNumberSign_iti strips and clears parts of it. That call
  // comes first: a sign such as "N." has to be spoken before the digits and be gone before the
  // gender is chosen and the rest is read as money.
  void sayNum_iti(Amount a) {
    takeNumberSign_iti(c, s, a);
    const int mode = ordinalModeITI(a.suffix.c_str());
    char q = a.q;
    // The currency word outranks the sign, and the sign the next token. getGenderITI returns a
    // non-empty string in each case, so taking its first character is valid.
    if (!a.word.empty()) {
      q = getGenderITI(a.word.c_str())[0];
    } else if (!a.sign.empty()) {
      q = getGenderITI(a.sign.c_str())[0];
    } else if (wi->next && wi->next->text) {
      q = getGenderITI(wi->next->text)[0];
    }
    // Five or more digits with a leading zero are read as a code, digit by digit. Shorter ones
    // spell just their zeros: "007" says 0, 0 and then the number 7. For "000" nothing is left
    // after the zeros and sayNumtoPho_iti returns at once.
    if (a.integer.size() > 4 && a.integer[0] == '0') {
      for (char ch : a.integer) spell(ch);
    } else {
      std::size_t i = 0;
      for (; i < a.integer.size() && a.integer[i] == '0'; ++i) spell('0');
      sayNumtoPho_iti(a.integer.substr(i), q, mode);
    }
    sayAmountRest_iti(a, {[this](const std::string& key, std::uint8_t nature) { return say(key, nature); },
                          [](const std::string& name) { return lower(name); },
                          [this](const std::string& d, bool cents) {
                            // Four or more decimals are spoken one by one. Below that, "05" says
                            // zero and five as plain decimals, but as cents its zero is not spelt
                            // and the value 5 is read.
                            if (d.size() >= 4) {
                              digitsAlone(d);
                              return;
                            }
                            std::size_t i = 0;
                            if (!cents) {
                              for (; i < d.size() && d[i] == '0'; ++i) spell('0');
                            }
                            // At the end of the text '_' stands in for the missing character,
                            // which selects the full form used before a pause.
                            const char next = nextFirst();
                            sayNumtoPho_iti(d.substr(i), next ? next : '_', 0);
                          }});
  }

  // Leaves sign, word, unit and decimals empty, so sayNum_iti speaks the integer and nothing after
  // it.
  void cardinal(const std::string& digitsText) {
    Amount a;
    a.integer = digitsText;
    a.q = nextFirst();
    sayNum_iti(a);
  }

  // ---- Telephone numbers ----
  // A country code after "+", or the whole number when it is an emergency number and nothing was spelt
  // yet, is a number; any other group is spelt after a pause.
  void sayTeleph_iti(const lang::PhoneGroup& g, bool whole, bool& spelt) {
    // A short number counts as an emergency number when it is the entire number as written. The
    // same digits as one group of a longer number are spelt.
    const bool emergency = whole && !spelt && oneOf(g.digits, {"112", "113", "115", "117", "118", "119", "159", "190"});
    if (g.afterPlus || emergency) {
      cardinal(g.digits);
      return;
    }
    pause();
    digitsAlone(g.digits);
    spelt = true;
  }

  // ---- Years and dates ----
  void sayYear_iti(const std::string& text) {
    // Text that yields no year digits is passed over in silence.
    const std::string y = lang::yearDigits(text);
    if (!y.empty()) Year_iti(y);
  }

  // Three or four digits by their century, else (or when the voice lacks its words) a cardinal.
  void Year_iti(const std::string& y) {
    lang::sayYearOrNumber(y, {kNum, "P#NU#CHIFF2PL#", kMonth}, sayer(), [this](const std::string& d) { cardinal(d); });
  }

  void sayDate_default_iti(const Piece& day, const Piece& month, const Piece& yearPiece) {
    lang::sayNumericDate(c, s, day, month, yearPiece, [this](const std::string& y) { sayYear_iti(y); });
  }

  // ---- Times ----
  void SayTimeSec_iti(const Piece& minutesPiece, const Piece& secondsPiece) {
    // An absent minutes piece counts as zero, so seconds can be read without minutes before them.
    // Minutes 5 and seconds 1 give MS between the parts, a spoken zero before each and the
    // singular SECOND; minutes 5 and seconds 0 give HMS0 and the minutes alone. With both zero
    // nothing is said.
    const std::string mins = two(digitsOnly(minutesPiece.text)), secs = two(digitsOnly(secondsPiece.text));
    const int mv = minutesPiece.present ? intOf(mins) : 0, sv = intOf(secs);
    if (mv != 0 && sv == 0) say("P#HR#HMS0", kPlain);
    if (mv != 0) {
      if (mins[0] == '0') say("P#NU#ZERO", kNum);
      say("P#TI#MIN" + mins, kNum);
    }
    if (sv != 0) {
      // The joining key depends on the minutes already spoken: none, exactly one, or more.
      say(mv == 0 ? "P#HR#MS0" : mv == 1 ? "P#HR#MS1" : "P#HR#MS", kPlain);
      if (secs[0] == '0') say("P#NU#ZERO", kNum);
      say("P#NU#CHIFF2PL#" + secs, kNum);
      say(sv == 1 ? "P#HR#SECOND" : "P#HR#SECONDS", kPlain);
    }
  }

  // Nothing for zero minutes.
  void SayTimeMin_iti(const Piece& minutesPiece) {
    // "10:05" gives HM, a spoken zero, TI#MIN05 and MINUTES after its hour. The presence test
    // stands beside the value test because an absent piece has no minutes to read.
    const std::string mins = two(digitsOnly(minutesPiece.text));
    if (!minutesPiece.present || intOf(mins) == 0) return;
    say("P#HR#HM", kPlain);
    if (mins[0] == '0') say("P#NU#ZERO", kNum);
    say("P#TI#MIN" + mins, kNum);
    say("P#HR#MINUTES", kPlain);
  }

  // The morning and afternoon marks; with a range its second hour (endHour, -1 without one) decides.
  void SayTimeAfter_iti(bool morning, bool afternoon, int endHour, int hour) {
    // Without either mark nothing is said, whatever the hours are.
    if (morning || afternoon) say(lang::dayPartKey(morning, afternoon, hour, endHour), kPlain);
  }

  // The comparison is with lower case, so the name must be lowered beforehand. "mar" becomes
  // P#DA#Mmar, while "gennaio" becomes P#DA#gennaio.
  std::string monthNameKey(const std::string& name) const {
    // "mar" is March here, not the weekday's abbreviation.
    return name == "mar" || name == "mar." ? "P#DA#M" + name : "P#DA#" + name;
  }

  // The parts of a date in the order of the string's digits; "mar" as month name is March.
  void dateItems(const char* order, const Piece& day, const Piece& weekday, const Piece& secondDay,
                 const Piece* const names[3]) {
    lang::sayDateItems(*this, order, day, weekday, secondDay, names,
                       {lower, [this](const std::string& name) { return monthNameKey(name); }});
  }

  // The says routines' steps, on the reader of their token.
  int number(), fraction(), telephone(), date(), time();
};

}  // namespace

// Fetches number and time pieces under one policy for tokens without recorded pieces; the second
// flag selects the piece that belongs to the end of a range.
SaysPiece pieceOf_iti(NLPE_Context* c, const NLPE_WordIn* wi, int entry, bool second) {
  return lang::pieceAt(c, wi, entry, second, lang::Unmatched::WholeChunk);
}

// Collects minutes and seconds for both ends of a time. Callers test apart to learn whether the
// start has values of its own that must be spoken before the second hour.
SaysTimeEnds timeEnds_iti(NLPE_Context* c, const NLPE_WordIn* wi, const SaysPiece& toHour, int minutesEntry,
                          int secondsEntry) {
  SaysTimeEnds t;
  t.minutes = pieceOf_iti(c, wi, minutesEntry);
  t.seconds = pieceOf_iti(c, wi, secondsEntry);
  // Without a second hour the pieces for the end stay absent, and time() then reads the first ones
  // as those of a lone time.
  if (!toHour.present) return t;
  t.minutes2 = pieceOf_iti(c, wi, minutesEntry, true);
  // The second seconds piece is fetched through a callback and asked for only where first seconds
  // exist.
  t.apart = lang::sortTimeEnds(
      toHour, t.minutes, t.minutes2, t.seconds, t.seconds2,
      [&] { return t.seconds.present ? pieceOf_iti(c, wi, secondsEntry, true) : SaysPiece{}; },
      [](const SaysPiece& p) { return intOf(p.text); });
  return t;
}

namespace {

// The words after an amount's decimals: the currency word and its sign, or the hundredth of the sign.
void MoneyDecimalPart_iti(const SaysAmount& a, const std::string& d, const std::string& signKey,
                          const AmountSteps& steps) {
  // With a currency word the decimals belong to that word, so it follows them and the currency
  // comes last, joined by "de".
  if (!a.word.empty()) {
    steps.say("P#CU#" + steps.keyName(a.word), kPlain);
    steps.say("P#CU#de", kPlain);
    steps.say("P#CU#" + signKey, kPlain);
    return;
  }
  const std::string key = "P#CU#" + signKey + "#C";
  const std::size_t lead = d.find_first_not_of('0');
  // Leading zeros are skipped before the comparison: "01" is one cent, "10" is not. A voice
  // without the singular key falls back to the general one.
  const bool oneCent = lead != std::string::npos && d.compare(lead, std::string::npos, "1") == 0;
  if (!(oneCent && steps.say(key + "sing", kPlain))) steps.say(key, kPlain);
}

}  // namespace

// Speaks what follows an amount's integer: the unit, or the currency, then the decimals and their
// own words. The speaking itself is left to the steps passed in, so the order is fixed here while
// the caller decides how keys are named and decimals read. The integer must already have been
// spoken.
void sayAmountRest_iti(const SaysAmount& a, const AmountSteps& steps) {
  const bool hasInteger = !a.integer.empty();
  // These four signs keep their capitals in the key; other signs go through keyName, which lowers
  // them for this file's reader.
  const std::string signKey = oneOf(a.sign, {"DM", "L", "S", "W"}) ? a.sign : steps.keyName(a.sign);
  char rev[13] = {};
  sayNumRevert(a.integer.c_str(), rev);
  // Singular keys depend on this value of exactly 1. An amount without an integer is not one, even
  // though its digits are empty.
  const bool one = hasInteger && digits(rev, 11, 0) == 1;
  const bool money = !a.sign.empty();
  const bool decimals = a.hasDecimals && !a.decimals.empty();
  const bool zeroDecimals = decimals && allZero(a.decimals);
  // A unit without decimals ends the reading here: "1 km" tries the singular key first, "5 km"
  // takes the general one. With decimals the unit has to wait until they have been read.
  if ((!money || (!a.word.empty() && decimals && !zeroDecimals)) && !a.unit.empty() && !decimals) {
    const std::string key = "P#CU#" + steps.keyName(a.unit);
    if (!(one && a.word.empty() && steps.say(key + "sing", kPlain))) steps.say(key, kPlain);
    return;
  }
  if (money) {
    // Round millions need "de" before the currency: 2000000 has zeros in its last six digits and
    // qualifies, 2500000 does not. Decimals other than zeros rule it out, since the amount is then
    // no longer round.
    const bool wholeLarge = hasInteger && digits(rev, 5, 0) == 0 && digits(rev, 11, 6) != 0;
    if ((!a.word.empty() || wholeLarge) && (!decimals || zeroDecimals)) {
      if (!a.word.empty()) steps.say("P#CU#" + steps.keyName(a.word), kPlain);
      steps.say("P#CU#de", kPlain);
    }
    const std::string key = "P#CU#" + signKey;
    // A currency word makes the currency plural even after 1, hence the test for an empty word.
    if (!(one && a.word.empty() && steps.say(key + "sing", kPlain))) steps.say(key, kPlain);
  }
  if (!decimals) return;
  // "5,00" with a currency sign is complete after the currency. Without an integer the zeros are
  // still read, as they are the whole amount.
  if (money && zeroDecimals && hasInteger) return;
  std::string d = a.decimals;
  // Decimals are hundredths of the currency unless a currency word such as a million stands
  // between them.
  const bool cents = money && a.word.empty();
  lang::sayDecimalSign(cents, hasInteger, a.separator, d, {},
                       [&](const std::string& key, std::uint8_t nature) { return steps.say(key, nature) ? 1 : 0; });
  // Past the cents every digit counts: their leading zeros are read as a plain number's.
  steps.readDecimals(d, cents && d.size() <= 2);
  if (money) {
    MoneyDecimalPart_iti(a, d, signKey, steps);
  } else if (!a.unit.empty()) {
    steps.say("P#CU#" + steps.keyName(a.unit), kPlain);
  }
}

// Compares the whole name without regard to case and knows the names of the lira as feminine. Null
// and unknown names give "m", so the result can be indexed without a test.
const char* getGenderITI(const char* name) {
  if (!name) return "m";
  for (const char* f : {"\xA3", "l.", "l", "lire", "lira"}) {
    if (BBANSI_stricmp(name, f) == 0) return "f";
  }
  return "m";
}

// Maps an ordinal suffix to the mode of sayNumtoPho_iti, 0 for none. Unrecognized suffixes count
// as 1. The two-letter suffixes must be tested first, or "as" would be taken for "a" and give 2
// instead of 4.
int ordinalModeITI(const char* suffix) {
  if (!suffix || !suffix[0]) return 0;
  const char a = suffix[0], b = suffix[1];
  if (a == 'o' && b == 's') return 3;
  if (a == 'a' && b == 's') return 4;
  if (a == 'a' || a == '\xAA' || (a == '.' && b == '\xAA')) return 2;
  return 1;
}

// Gathers the pieces of a number token and has two effects besides: it may change the token's type
// and it may speak. Call it before the integer is read, and once per token.
SaysAmount amountOf_iti(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  const Piece integer = pieceOf_iti(c, wi, 0), decimals = pieceOf_iti(c, wi, 2), suffix = pieceOf_iti(c, wi, 4),
              sign = pieceOf_iti(c, wi, 6), unit = pieceOf_iti(c, wi, 8), word = pieceOf_iti(c, wi, 10);
  // The type follows the written sign, even one that takeNumberSign_iti later clears.
  if (sign.present) wi->type = kKindMoney;
  SaysAmount a;
  a.integer = integer.text;
  a.decimals = decimals.text;
  a.hasDecimals = decimals.present;
  a.suffix = suffix.text;
  a.sign = sign.text;
  a.unit = unit.text;
  a.word = word.text;
  a.separator = lang::decimalSeparatorInText(wi, decimals);
  // The minus is spoken now, ahead of the number, and just for amounts with a sign or a unit.
  if (lang::minusBeforeFigure(wi->text) && (sign.present || unit.present)) lang::say(c, s, "P#CU#MINUS", kNum);
  return a;
}

// Reduces integer and decimals to digits, then speaks a leading number sign such as "N." under its
// key as written, without lowering it.
void takeNumberSign_iti(NLPE_Context* c, DLSTTS* s, SaysAmount& a) {
  a.integer = lang::digitsOnly(c, a.integer);
  a.decimals = lang::digitsOnly(c, a.decimals);
  if (!oneOf(a.sign, {"#", "N.", "n.", "Nn.", "nn."})) return;
  lang::say(c, s, "P#CU#" + a.sign, kPlain);
  // Once spoken, the sign must not be seen as a currency by the later steps; the word goes with
  // it.
  a.sign.clear();
  a.word.clear();
}

SaysTimePieces timePieces_iti(NLPE_Context* c, const NLPE_WordIn* wi) {
  const auto at = [&](int entry) { return pieceOf_iti(c, wi, entry); };
  // The order of the initializers is that of the struct's fields. The ends are filled in
  // afterwards because they depend on the second hour read here.
  SaysTimePieces t{at(0), at(2), at(4), at(6), at(8), at(10), at(12), pieceOf_iti(c, wi, 0, true), {}};
  t.ends = timeEnds_iti(c, wi, t.toHour, 2, 4);
  return t;
}

// True means the time has been spoken in full. False also covers a voice without the word, so the
// caller then reads the hour in the usual way. A seconds piece rules the words out even when it is
// zero.
bool sayNoonOrMidnight_iti(NLPE_Context* c, DLSTTS* s, const SaysTimePieces& t, int hour, int minutes) {
  if (minutes != 0 || t.seconds.present || t.toHour.present) return false;
  if (hour == 0) return lang::say(c, s, "P#HR#MIDNIGHT", kPlain);
  const bool marked = t.six.present || t.morning.present || t.afternoon.present;
  // Noon needs an unmarked 12, as a day-part mark has to be spoken with its hour. Midnight does
  // not ask for marks.
  return hour == 12 && !marked && lang::say(c, s, "P#HR#NOON", kPlain);
}

int Reader::number() {
  Reader::Amount a;
  // The cast copies the shared part and leaves q, which is set on the next line.
  static_cast<SaysAmount&>(a) = amountOf_iti(s, c, wi);
  a.q = nextFirst();
  sayNum_iti(a);
  return 0;
}

int sayNumber_iti(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::number); }

int Reader::fraction() {
  // A token without a readable fraction gives no digits and nothing is said. q is 0, as the parts
  // of a fraction do not agree with what follows.
  if (const std::optional<lang::FractionDigits> f = lang::fractionToRead(*this, 0, 2))
    lang::readFractionDigits(*f, {0, 1, 5},
                             [this](const std::string& d, int mode) { return sayNumtoPho_iti(d, 0, mode); });
  return 0;
}

int sayFraction_iti(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readToken(s, c, wi, &Reader::fraction);
}

int Reader::telephone() {
  const lang::PhoneParts parts = lang::phoneParts(c, wi, 2);
  // Shared by all groups of this token: once one has been spelt, the emergency reading is closed
  // to later ones. The rules capture it by reference, so it must live until readTelephone returns.
  bool spelt = false;
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = lower;
  rules.group = [&](const lang::PhoneGroup& g) {
    sayTeleph_iti(g, g.digits == parts.number.text, spelt);
    return true;
  };
  rules.extension = [&](const std::string& text) { digitsAlone(digitsOnly(text)); };
  return lang::readTelephone(c, s, parts, rules);
}

int sayTel_iti(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::telephone); }

// Reads a date in one of two ways: a plain numeric date through sayDate_default_iti, others by
// arrangement, followed by year, era and year range.
int Reader::date() {
  const lang::DatePieces p = lang::datePieces(c, wi);
  const Piece &day = p.day, &weekday = p.weekday, &monthName = p.monthName, &secondName = p.secondName,
              &yearPiece = p.year, &secondDay = p.secondDay, &secondMonth = p.secondMonth;
  // Days or months outside the calendar turn the token into plain numbers. This is decided before
  // anything is spoken, so no half-read date precedes them.
  if (lang::offCalendar(wi, {day.text, secondDay.text}, {p.month.text, secondMonth.text}))
    return sayTokenNumbers(s, c, wi);
  Piece month = p.month;
  // Month keys end in two digits, so the text is normalized on a copy before it is used in a key.
  if (month.present) month.text = lang::twoDigitMonth(c, p);
  if (day.present && month.present && !weekday.present && !monthName.present && !secondName.present && !p.range() &&
      !secondDay.present) {
    sayDate_default_iti(day, month, yearPiece);
    return 0;
  }
  const Piece* const names[3] = {&p.before, &monthName, &secondName};
  const lang::DateArrangement arrangement =
      lang::dateArrangement(day, weekday, month, monthName, secondName, yearPiece);
  const Piece none;
  switch (arrangement) {
    case lang::DateArrangement::DayFirst:
      if (day.present && secondDay.present && month.present && secondMonth.present) {
        // A day range across two months: each day with its own month.
        dateItems("130", day, weekday, secondDay, names);
        say("P#DA#2NDEXTRA", kPlain);
        say("P#DA#MONTH#" + month.text, kNum);
        dateItems("2", day, weekday, secondDay, names);
        say("P#DA#2NDEXTRA", kPlain);
        say("P#DA#MONTH#" + two(digitsOnly(secondMonth.text)), kNum);
      } else {
        // One month serves both days here, so the days are spoken together and the month number
        // follows them.
        dateItems("1302", day, weekday, secondDay, names);
        if (month.present || secondMonth.present || monthName.present || secondName.present)
          say("P#DA#2NDEXTRA", kPlain);
        if (month.present && !secondMonth.present) say("P#DA#MONTH#" + month.text, kNum);
      }
      dateItems("45", day, weekday, secondDay, names);
      break;
    case lang::DateArrangement::MonthNameFirst: dateItems("4102", day, weekday, secondDay, names); break;
    case lang::DateArrangement::WeekdayFirst:
      // The weekday is spoken here, and the empty piece is passed in its place below so that it is
      // not said twice.
      if (weekday.present) say("P#DA#" + lower(weekday.text), kPlain);
      dateItems("402", day, none, secondDay, names);
      if (month.present && !secondMonth.present && !yearPiece.present) say("P#DA#MONTH#b" + month.text, kNum);
      break;
  }
  if (yearPiece.present) sayYear_iti(digitsOnly(yearPiece.text));
  // An era word needs a year before it, except when the weekday leads.
  if (p.era.present && (yearPiece.present || arrangement == lang::DateArrangement::WeekdayFirst))
    say("P#DA#" + lower(p.era.text), kPlain);
  if (p.range()) {
    const std::string first = digitsOnly(p.rangeFrom.text);
    // For 1995-7 the second-to-last digit of "1995" is 9 and the result is "97". A first year of
    // one digit has no tens to lend, hence the length test.
    std::string second = digitsOnly(p.rangeTo.text);
    // 1995-7: the second year borrows the first one's tens.
    if (second.size() == 1 && first.size() >= 2) second = first.substr(first.size() - 2, 1) + second;
    sayYear_iti(first);
    say("P#DA#HYPHENYEAR", kPlain);
    sayYear_iti(second);
  }
  return 0;
}

int sayDate_iti(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::date); }

// Speaks the hour, then for a range the hyphen and second hour, then minutes and seconds, and the
// day part last. Minutes precede the hyphen when the start has its own.
int Reader::time() {
  const SaysTimePieces t = timePieces_iti(c, wi);
  const SaysTimeEnds& ends = t.ends;
  const std::string hh = two(digitsOnly(t.hours.text)), hh2 = two(digitsOnly(t.toHour.text));
  const int h = intOf(hh), m = t.minutes.present ? intOf(two(digitsOnly(t.minutes.text))) : 0;
  const auto sayOwn = [&](const Piece& minutesPiece, const Piece& secondsPiece) {
    if (secondsPiece.present) {
      SayTimeSec_iti(minutesPiece, secondsPiece);
    } else {
      SayTimeMin_iti(minutesPiece);
    }
  };
  // Noon and midnight stand for a lone time; a range ("12-14") reads both its hours.
  if (sayNoonOrMidnight_iti(c, s, t, h, m)) return 0;
  say("P#TI#HOUR" + hh, kPlain);
  // A range whose start has minutes or seconds of its own says them before the hyphen.
  if (ends.apart) sayOwn(ends.minutes, ends.seconds);
  if (t.toHour.present) {
    say("P#HR#HYPHEN", kPlain);
    say("P#TI#HOUR" + hh2, kPlain);
  }
  if (ends.apart) {
    sayOwn(ends.minutes2, ends.seconds2);
  } else if (ends.seconds.present || ends.seconds2.present) {
    // Seconds found on either end are read once, with the minutes of that same end.
    SayTimeSec_iti(ends.seconds.present ? ends.minutes : ends.minutes2,
                   ends.seconds.present ? ends.seconds : ends.seconds2);
  } else {
    // The minutes both ends share, or those of the end alone ("10:00-12:30").
    const bool end = ends.minutes2.present && intOf(ends.minutes2.text) != 0;
    // For "10:00-12:30" the end's 30 is not zero, so it is read after the second hour. If the end
    // has no minutes or zero, the first ones are used.
    SayTimeMin_iti(end ? ends.minutes2 : ends.minutes);
  }
  // The end hour decides the day part only when both the range entry and a second hour are there.
  const bool range = t.twelve.present && t.toHour.present;
  SayTimeAfter_iti(t.morning.present, t.afternoon.present, range ? intOf(hh2) : -1, h);
  return 0;
}

int sayTime_iti(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::time); }

}  // namespace speech
