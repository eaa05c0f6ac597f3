// The German readers: digit strings by groups of three (the dictionary orders units and tens), money,
// decimals, fractions, times, telephone numbers, years and dates.
#include <cstring>
#include <string>

#include "core/support/BBANSI.h"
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
#include "lang/nlpe_ged/nlpe_ged.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech {

using namespace lang;

namespace {

using NumberPieces = lang::AmountTokenPieces;

// Leading zeros spelled, then the rest as a number.
void sayWithZeros(NLPE_Context* c, DLSTTS* s, const std::string& digitText, char next, int mode) {
  // The zeros are spelt while the argument is worked out, so they come before the number's own
  // words. The result is used as an offset into digitText: for "007" with two zeros spelt, the
  // number starts at "7".
  sayNumtoPho_ged(c->layerArena, c, s, digitText.c_str() + lang::spellLeadingZeros(c, s, digitText), next, mode);
}

// Builds the keys and leaves the order of the words to sayMoneyInteger. The scale key stays empty
// without a magnitude.
void moneyInteger(NLPE_Context* c, DLSTTS* s, const NumberPieces& n, const std::string& integer,
                  std::int64_t decimalValue) {
  std::string scaleKey;
  if (n.magnitude.present) {
    const std::string magnitude = lang::caseMapped(c, n.magnitude.text);
    // The test is on the text, not the value, so "1" takes the singular key while "01" and "21"
    // keep the plain one.
    const bool single = integer == "1" && among(magnitude, {"mill.", "mio.", "mrd."});
    scaleKey = "P#CU#" + magnitude + (single ? "sing" : "");
  }
  lang::sayMoneyInteger(integer, decimalValue != 0, "P#CU#" + lang::currencyWord(c, n.currency.text, false), scaleKey,
                        lang::sayerOf(c, s));
}

// The decimal part: its leading zeros spelt but for cents; an amount's decimals as a number, any others
// digit by digit.
void DecimalPart_ged(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const std::string& decimals, bool cents,
                     bool asNumber) {
  // Spelling the zeros is a side effect of working out the offset. As cents, "05" stays whole and
  // sayNumtoPho_ged skips its zero, giving 5; otherwise the zero is spelt first and "5" is left.
  const std::string rest = decimals.substr(cents ? 0 : lang::spellLeadingZeros(c, s, decimals));
  if (asNumber) {
    sayNumtoPho_ged(c->layerArena, c, s, rest.c_str(), following(wi), 0);
  } else {
    lang::sayDigits(c, s, rest);
  }
}

// Says an amount from left to right: a number sign, the whole part, the currency or unit, then the
// decimals and what follows them. The pieces come by value because the function clears the
// currency once it has said it as a sign.
void sayNum(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, NumberPieces n) {
  const std::string integer = lang::digitsOnly(c, n.integer.text);
  std::string decimals = lang::digitsOnly(c, n.decimals.text);
  // These signs stand in the currency's place but are said before the digits. Clearing the piece
  // keeps the rest of the function from reading the number as money.
  if (n.currency.present && among(n.currency.text, {"#", "N.", "n.", "Nn.", "nn."})) {
    say(c, s, "P#CU#" + n.currency.text);
    n.currency = Piece{};
  }
  const bool currency = n.currency.present && !n.currency.text.empty();
  const bool magnitude = n.magnitude.present;
  const std::int64_t decimalValue = value(decimals);

  // Mode 0 is a cardinal and other modes are ordinals. It must be settled before the digits are
  // said, since the last word in the list is then still the one before the number.
  int mode = 0;
  if (n.marker.present) {
    if (n.marker.text == ":") {
      mode = 3;
    } else if (n.marker.text == ".") {
      NLPE_Word* w = lang::lastWord(s);
      mode = w ? getOrdinalGED(w) : 1;
    } else {
      mode = 1;
    }
  }
  char next = following(wi);
  // A bare 1 is inflected, so its next character is replaced by a gender mark that sayNumtoPho_ged
  // looks at for the last pair. "1,5" or 1 before "Million" gives 'f'; 1 before another word, with
  // no currency, magnitude or decimals, gives 'm'.
  if (integer == "1") {
    const NLPE_WordIn* t = wi->next;
    const std::string nextText = t && t->text ? t->text : "";
    const bool feminine = !decimals.empty() || magnitude || currency || (!nextText.empty() && nextText[0] == '\xA3') ||
                          lang::equalsNoCase(nextText, "million") || lang::equalsNoCase(nextText, "billion");
    next = feminine ? 'f' : 'm';
  }
  // An amount may begin at its decimals; nothing is then said for the whole part, and
  // sayDecimalSign is told so below.
  if (!integer.empty()) sayWithZeros(c, s, integer, next, mode);

  // The amount's whole part; with a magnitude only when the decimals are zero (the magnitude follows them).
  if (currency && (!magnitude || decimalValue == 0)) {
    moneyInteger(c, s, n, integer, decimalValue);
    // Zero decimals end the amount here: "5,00" with a currency is said as 5 and the currency,
    // with no cents.
    if (decimalValue == 0) return;
  }
  if (n.unit.present && decimals.empty()) {
    const std::string key = "P#CU#" + lang::caseMapped(c, n.unit.text);
    // The singular needs the one-character text "1". Its key is offered first, with the plain key
    // as the fallback.
    if (value(integer) == 1 && integer.size() == 1 && !magnitude) {
      sayFirst(c, s, {key + "sing", key});
    } else {
      say(c, s, key);
    }
    return;
  }
  if (decimals.empty()) return;
  // A currency without a magnitude makes the decimals cents, and the same test goes to all three
  // calls. With a magnitude they belong to the scale: "2,5 Mio." and a currency is said as 2, the
  // sign, 5, the magnitude, the currency.
  lang::sayDecimalSign(currency && !magnitude, !integer.empty(), n.separator, decimals, {0, 0}, lang::sayerOf(c, s));
  lang::spellZerosPastCents(c, s, currency && !magnitude, decimals);
  DecimalPart_ged(c, s, wi, decimals, currency && !magnitude, currency || magnitude);

  if (currency) {
    if (magnitude) {
      say(c, s, "P#CU#" + lang::caseMapped(c, n.magnitude.text));
      say(c, s, "P#CU#" + lang::currencyWord(c, n.currency.text, false));
    } else {
      // The cents' word has a key of its own, the currency's with "#C" added. Decimals "01" have
      // the value 1 and so try the singular first.
      const std::string key = "P#CU#" + lang::currencyWord(c, n.currency.text, true) + "#C";
      if (decimalValue == 1) {
        sayFirst(c, s, {key + "sing", key});
      } else {
        say(c, s, key);
      }
    }
  } else if (n.unit.present) {
    say(c, s, "P#CU#" + lang::caseMapped(c, n.unit.text));
  }
}

// A digit group of a telephone number: three digits first when the count is odd, then pairs.
void sayTeleph_ged(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const std::string& group) {
  std::size_t at = 0;
  while (at < group.size()) {
    // The odd group of three can come only at the start: "1234567" gives 123, 45, 67. A single
    // digit also asks for three, and substr cuts that to what is there. A pair such as "05" keeps
    // its zero through sayWithZeros.
    const std::size_t take = at == 0 && group.size() % 2 ? 3 : 2;
    lang::pauseItem(c, s);
    sayWithZeros(c, s, group.substr(at, take), following(wi), 0);
    at += take;
  }
}

void sayDay(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, const Piece& day, int mode) {
  if (day.present) sayWithZeros(c, s, lang::digitsOnly(c, day.text), following(wi), mode);
}

// The last four digits of a year, padded with "0" on the left.
std::string fourDigits(const NLPE_Context* c, const std::string& text) {
  std::string d = lang::digitsOnly(c, text);
  // "12005" becomes "2005", and "98" becomes "0098": no century is supplied here.
  if (d.size() > 4) d = d.substr(d.size() - 4);
  while (d.size() < 4) d = "0" + d;
  return d;
}

}  // namespace

// Picks the ordinal's mode from the word before it: 4 after the natures 5 to 7 or "ein" in any
// case, 2 after the listed articles in lower case, otherwise 1. It never returns 0, so a mode
// taken from here always gives an ordinal.
int getOrdinalGED(NLPE_Word* w) {
  if (!w) return 1;
  const std::uint8_t nature = natureOf(w);
  const char* text = w->text ? w->text : "";
  if (nature == 5 || nature == 6 || nature == 7 || BBANSI_stricmp(text, "ein") == 0) return 4;
  for (const char* article : {"eine", "der", "die", "das"}) {
    if (std::strcmp(text, article) == 0) return 2;
  }
  return 1;
}

// Says a number from its highest group down, working on the reversed digits so that r[0] is the
// units and each group has a fixed position. An ordinal's ending goes on the last group that isn't
// zero; the groups above it are said as cardinals. Returns 0 when an argument is null, otherwise
// 1.
int sayNumtoPho_ged(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitText, char next, int mode) {
  if (!arena || !c || !s || !digitText) return 0;
  while (*digitText == '0') ++digitText;
  // Zero leaves no digits and says nothing, so a caller that wants it heard must spell it first,
  // as sayWithZeros does.
  if (!*digitText) return 1;
  char r[16];
  sayNumRevert(digitText, r);
  const bool ordinal = mode != 0;
  const std::string pl = "P#NU#CHIFF2PL#";

  // Billions and millions: the hundreds digit, the pair (or a word of its own for a bare 1), the scale.
  struct Scale {
    int low;  // position of the group's units
    const char* one;
    const char* singular;
    const char* plural;
    const char* general;
    const char* ordinal2;
    const char* ordinal;
  };
  const Scale scales[] = {
      {9, "P#NU#BILLIONS1", "P#NU#BILLIONS", "P#NU#BILLIONP", "P#NU#BILLION#BILLION", "P#NU#BILLIONORDI",
       "P#NU#BILLORDI#BILLION"},
      {6, "P#NU#MILLIONS1", "P#NU#MILLIONS", "P#NU#MILLIONP", "P#NU#BILLION#MILLION", "P#NU#MILLIONORDI",
       "P#NU#BILLORDI#MILLION"},
  };
  for (const Scale& k : scales) {
    // The length test keeps the read inside the reversed text. The millions' hundreds digit is
    // r[8], which exists only from nine digits up; '0' stands in for a missing one.
    const char h = r[0] && std::strlen(r) > static_cast<std::size_t>(k.low + 2) ? r[k.low + 2] : '0';
    const std::int64_t v = digits(r, k.low + 1, k.low);
    // After a hundreds digit the pair is said from the pair table whatever its value, so 101
    // million does not use the word for a bare 1.
    if (h != '0') {
      say(c, s, std::string("P#NU#HUNDRED#") + h);
      say(c, s, pl + lang::tuOf(r, k.low + 1, k.low));
    } else if (v == 1) {
      say(c, s, k.one);
    } else if (v >= 2) {
      say(c, s, pl + lang::tuOf(r, k.low + 1, k.low));
    }
    if (h == '0' && v == 0) continue;
    // Digits left below this group decide whether it carries the ordinal ending. In mode 1,
    // 2000000 ends in "P#NU#BILLORDI#MILLION", while in 2000001 the millions take their cardinal
    // word and the ending falls to the last group.
    const bool below = digits(r, k.low - 1, 0) != 0;
    if (!ordinal || below) {
      // A single billion takes its singular only before a millions group.
      const bool singularAllowed = k.low == 6 || digits(r, 8, 6) != 0;
      // 1000000 as a cardinal says "P#NU#MILLIONS1", then tries "P#NU#MILLIONS" before the general
      // key. 1000000000 has no millions group and goes straight to the general key.
      if (v == 1 && singularAllowed) {
        sayFirst(c, s, {k.singular, k.general});
      } else if (v >= 2 && singularAllowed) {
        sayFirst(c, s, {k.plural, k.general});
      } else {
        say(c, s, k.general);
      }
    } else if (mode == 2) {
      sayFirst(c, s, {k.ordinal2, k.ordinal});
    } else {
      say(c, s, k.ordinal);
    }
  }

  // Thousands.
  {
    const char h = std::strlen(r) > 5 ? r[5] : '0';
    const std::int64_t v = digits(r, 4, 3);
    // Unlike the larger scales, a zero pair is left out here: 100000 is the hundreds word followed
    // by the thousand.
    if (h != '0') say(c, s, std::string("P#NU#HUNDRED#") + h);
    if (v >= 2) {
      say(c, s, pl + lang::tuOf(r, 4, 3));
    } else if (v == 1) {
      say(c, s, "P#NU#THOUSANDS1");
    }
    if (h != '0' || v != 0) {
      // The same rule as above: the thousand takes the ordinal form only when the last three
      // digits are zero.
      if (!ordinal || digits(r, 2, 0) != 0) {
        say(c, s, "P#NU#BILLION#THOUSAND");
      } else if (mode == 2) {
        sayFirst(c, s, {"P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND"});
      } else {
        say(c, s, "P#NU#BILLORDI#THOUSAND");
      }
    }
  }

  // A true result means the number is finished. Otherwise the last two digits are still to be
  // said, and their form depends on the next character and on the digits above them.
  if (sayLastGroup(arena, c, s, r, mode, ordinal)) return 1;
  const std::string lastTwo = tuOf(r, 1, 0);
  const std::int64_t t = digits(r, 1, 0);
  const std::uint8_t* punctuation = c->natureLists[2];
  // This test must come first, as it overrides both the higher digits and the gender. '_' serves
  // as a mark for "nothing follows" and counts only when the context has a punctuation list.
  if (lang::inList(c->natureLists[0], next) || (punctuation && (next == '_' || lang::inList(punctuation, next)))) {
    say(c, s, pl + lastTwo);
  } else if (digits(r, 11, 2) != 0) {
    say(c, s, "P#NU#CHIFF2PS#" + lastTwo);
  } else if (t == 1 && next == 'f') {
    say(c, s, "P#TI#MIN01");
  } else {
    say(c, s, pl + lastTwo);
  }
  return 1;
}

int sayNumber_ged(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readAmount(c, s, wi, [&](const NumberPieces& n) { sayNum(s, c, wi, n); });
}

int sayFraction_ged(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readFraction(c, s, wi, [&](const std::string& top, const std::string& bottom) {
    // The numerator's form depends on the denominator's first digit, the denominator's on what follows.
    sayNumtoPho_ged(c->layerArena, c, s, top.c_str(), bottom.empty() ? '_' : bottom[0], 0);
    // Mode 5 is not zero, so the denominator is said as an ordinal; it is not 2 either, so the
    // keys kept for that mode are not tried.
    sayNumtoPho_ged(c->layerArena, c, s, bottom.c_str(), following(wi), 5);
  });
}

namespace {

// Minutes and seconds (two digits each); the minutes are said when not zero or when the time has its
// first further piece.
void SayTimeSec_ged(NLPE_Context* c, DLSTTS* s, const std::string& minutes, const std::string& seconds, bool further) {
  // Both texts must have two digits, as they complete the keys. "05" and "01" give "P#HR#HMS",
  // "P#TI#MIN05", "P#HR#MS", "P#TI#MIN01", "P#HR#SECOND": a single second uses the minutes' word
  // for one.
  const std::int64_t mv = value(minutes), sv = value(seconds);
  say(c, s, mv > 0 ? "P#HR#HMS" : sv > 0 ? "P#HR#HMS0" : "P#HR#HM");
  if (mv != 0 || further) say(c, s, "P#TI#MIN" + minutes);
  say(c, s, mv == 0 || sv == 0 ? "P#HR#MS0" : mv == 1 ? "P#HR#MS1" : "P#HR#MS");
  say(c, s, (sv == 1 ? "P#TI#MIN" : "P#NU#CHIFF2PL#") + seconds);
  if (sv >= 1) say(c, s, sv == 1 ? "P#HR#SECOND" : "P#HR#SECONDS");
}

}  // namespace

// Collects the pieces and works out which minutes and seconds belong to which end of a range, then
// hands sayClockFrame the hour keys and callbacks for the rest. Returns 1 with nothing said on a
// null argument, otherwise 0.
int sayTime_ged(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  const Piece hours = piece(c, wi, 0), minutes = piece(c, wi, 2), seconds = piece(c, wi, 4), more1 = piece(c, wi, 6),
              more2 = piece(c, wi, 8), more3 = piece(c, wi, 10), am = piece(c, wi, 12), pm = piece(c, wi, 14);
  // A range's end: the hours' and minutes' pieces matched again ("10.15-12.30").
  const Piece hours2 = lang::rangeEnd(c, wi, 1, 0), minutes2 = lang::rangeEnd(c, wi, 3, 2);
  const lang::TimeEnds ends = lang::timeEnds(c, wi, hours2, minutes, minutes2, seconds, 4);
  // Inside this function the name hides the digits() that reads a span of a reversed number.
  const auto digits = [&](const Piece& p) { return two(lang::digitsOnly(c, p.text)); };
  const std::string hh = digits(hours), mm = digits(minutes), mm2 = digits(minutes2), ss = digits(seconds);
  const std::int64_t h = value(hh), m = value(mm), m2 = value(mm2), sec = value(ss);
  // Each end with minutes or seconds of its own says them after its own hour.
  const auto sayOwn = [&](const Piece& minutesPiece, const Piece& secondsPiece) {
    // Seconds are tested first because SayTimeSec_ged says the minutes as well; testing the
    // minutes first would drop the seconds.
    if (secondsPiece.present) {
      SayTimeSec_ged(c, s, digits(minutesPiece), digits(secondsPiece), more1.present);
    } else if (minutesPiece.present) {
      lang::sayClockMinutes(c, s, value(digits(minutesPiece)), digits(minutesPiece), 0);
    }
  };
  // A further piece or a day mark rules out the words for noon and midnight, through the frame's
  // noon field below.
  const bool words = more1.present || more2.present || more3.present || am.present || pm.present;
  // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
  lang::sayClockFrame(
      c, s,
      {.leadKey = "",
       .hour = hours.present,
       .hourKey = "P#TI#HOUR" + hh,
       .hourValue = h,
       .lone = m == 0 && sec == 0 && !hours2.present,
       .noon = !words,
       .apart = ends.apart,
       .endHourKey = hours2.present ? "P#TI#HOUR" + digits(hours2) : "",
       .own = [&](bool end) { end ? sayOwn(ends.minutes2, ends.seconds2) : sayOwn(ends.minutes, ends.seconds); },
       .rest =
           [&] {
             if (seconds.present) {
               SayTimeSec_ged(c, s, mm, ss, more1.present);
             } else if (minutes.present) {
               lang::sayClockMinutes(c, s, m, minutes2.present && m2 != 0 ? mm2 : mm, 0);
             }
           },
       .markKey = lang::dayMarkKey(am.present, pm.present)});
  return 0;
}

int sayTel_ged(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readPhoneByGroups(c, s, wi, [&](const std::string& group) { sayTeleph_ged(s, c, wi, group); });
}

int sayYear_ged(DLSTTS* s, NLPE_Context* c, const char* year, int flags) {
  if (!s || !c || !year) return 1;
  // '_' as the next character makes a year read as a plain number end as if nothing followed it.
  const auto number = [&](const std::string& all) { sayWithZeros(c, s, all, '_', 0); };
  lang::sayYearOr(c, s, year, flags, {0, "P#NU#CHIFF2P#", 0}, number);
  return 0;
}

namespace {

// A date of a day and a month number and perhaps a year: the day in the mode the word before asks for,
// the year with the flags of where it stood.
void DateDefault_ged(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, const Piece& day, const Piece& month,
                     const Piece& year, int mode, int flags) {
  lang::NumericDateRules rules;
  rules.keys = {nullptr, nullptr, nullptr, "P#DA#MONTH#", 0, 0, 0, 0};
  // The text handed in is ignored, since the captured piece goes through sayDay with the mode. The
  // callbacks hold references to this function's locals, so they must not outlive the call below.
  rules.day = [&](const std::string&) { sayDay(c, s, wi, day, mode); };
  rules.year = [&] {
    if (year.present) sayYear_ged(s, c, fourDigits(c, year.text).c_str(), flags);
  };
  lang::sayNumericDate(c, s, std::string(), two(lang::digitsOnly(c, month.text)), rules);
}

}  // namespace

// Finds the pieces, works out from their positions where the day stands, then says the items
// around it and the years last. A plain numeric date goes to DateDefault_ged instead.
int sayDate_ged(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi) return 1;
  const Piece d = piece(c, wi, 0), w = piece(c, wi, 2), m = piece(c, wi, 4), n1 = piece(c, wi, 6),
              y1 = piece(c, wi, 12), y2 = piece(c, wi, 14), further = piece(c, wi, 16), n2 = piece(c, wi, 18);
  // A range's second day and month: the day's and the month's pieces matched again ("3.-5.5.").
  const Piece d2 = lang::rangeEnd(c, wi, 1, 0), m2 = lang::rangeEnd(c, wi, 5, 4);
  // Must come before anything is said: a day or month that no calendar has turns the whole token
  // over to the plain number reader.
  if (lang::offCalendar(wi, {d.text, d2.text}, {m.text, m2.text})) return sayTokenNumbers(s, c, wi);
  Piece y = piece(c, wi, 8);
  if (!y.present) y = piece(c, wi, 10);
  // Read before the first word of the date is added, while the last word is still the one in front
  // of it. Both days of a range share this mode.
  const int mode = getOrdinalGED(lang::lastWord(s));
  using lang::atOrAfter;
  // A missing day stands last.
  const auto afterDay = [&](const Piece& p) { return d.present && atOrAfter(p, d); };
  const bool dayAfterYear = y.present && (!d.present || d.start >= y.start);
  const bool nameAfterDay = d.present && (afterDay(n1) || afterDay(n2) || dayAfterYear);

  // kA has items on both sides of the day, kB and kD say theirs before it. kX is provisional and
  // is settled as kA or kB below; kNone means no rule has matched yet.
  enum Shape { kNone, kA, kB, kD, kX, kNumeric } shape = kNone;
  if (w.present) {
    if (atOrAfter(w, m)) {
      shape = afterDay(m) ? kA : kB;
    } else if (atOrAfter(w, n1) || atOrAfter(w, n2)) {
      shape = kX;
    }
  } else if (!n1.present && !n2.present && !y1.present && !y2.present && !d2.present && d.present) {
    shape = m.present ? kNumeric : (dayAfterYear ? kX : kD);
  }
  if (shape == kNone) shape = afterDay(m) ? kA : nameAfterDay ? kX : kD;
  if (shape == kX) shape = afterDay(m) ? kA : kB;
  // With a month number or a name after the day, the date ends up as kA unless it is purely
  // numeric.
  if (shape == kB && nameAfterDay) shape = kA;

  const std::string weekday = w.present ? lang::caseMapped(c, w.text) : "";
  const std::string name1 = n1.present ? lang::caseMapped(c, n1.text) : "";
  const std::string name2 = n2.present ? lang::caseMapped(c, n2.text) : "";
  const std::string extra = further.present ? lang::caseMapped(c, further.text) : "";
  const auto days = [&] {
    sayDay(c, s, wi, d, mode);
    if (d2.present) {
      say(c, s, "P#DA#HYPHENDAY");
      sayDay(c, s, wi, d2, mode);
    }
  };
  if (shape == kNumeric) {
    // The bits record the written order for the year reader: 0x01 month before day, 0x02 year
    // before day, 0x04 year before month. Day, month, year gives 0; year, month, day gives 0x07.
    int flags = 0;
    const Piece& month = m2.present ? m2 : m;
    if (d.present && month.present && month.start < d.start) flags |= 0x01;
    if (d.present && y.present && y.start < d.start) flags |= 0x02;
    if (y.present && month.present && y.start < month.start) flags |= 0x04;
    DateDefault_ged(s, c, wi, d, m, y, mode, flags);
    return 0;
  }
  if (shape == kA) {
    lang::dateItems(c, s, "13", "", weekday, "", extra, name1, name2);
    if (d.present && d2.present && m.present && m2.present) {
      // A day range across two months: each day with its own month.
      sayDay(c, s, wi, d, mode);
      say(c, s, "P#DA#2NDEXTRA");
      say(c, s, "P#DA#MONTH#" + two(lang::digitsOnly(c, m.text)));
      say(c, s, "P#DA#HYPHENDAY");
      sayDay(c, s, wi, d2, mode);
      say(c, s, "P#DA#2NDEXTRA");
      say(c, s, "P#DA#MONTH#" + two(lang::digitsOnly(c, m2.text)));
    } else {
      days();
      if (d.present && (m.present || m2.present)) say(c, s, "P#DA#2NDEXTRA");
      if (m.present && !m2.present) say(c, s, "P#DA#MONTH#" + two(lang::digitsOnly(c, m.text)));
    }
    lang::dateItems(c, s, "45", "", weekday, "", extra, name1, name2);
  } else {
    lang::dateItems(c, s, shape == kB ? "41" : "14", "", weekday, "", extra, name1, name2);
    days();
  }
  lang::sayDateYears(c, s, y, y1, y2, m2.present, [&](const std::string& year) { sayYear_ged(s, c, year.c_str(), 0); });
  return 0;
}

int ged_says_init(NLPE_Context* c) {
  // The five readers have the same signature, so the compiler would not notice two of them
  // swapped; their order here must match readerTable's.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_ged, sayTel_ged, sayDate_ged, sayTime_ged, sayFraction_ged}));
}

}  // namespace speech
