// The Greek readers: numbers, amounts, fractions, telephone numbers, years, dates and times become words of
// the voice's lexicon under "P#" keys, the number words agreeing in gender with what they count. The
// token's pieces are those the Italian readers read, by entry of the kind's list:
//   number     0 integer, 2 decimals, 4 ordinal suffix, 6 currency sign, 8 unit, 10 currency word, 12
//   fraction   0 numerator, 2 denominator
//   telephone  0 word before, 2 the number, 4 word after, 6 extension
//   date       0 day (its second piece the day ending a range), 2 weekday, 4 month number (its second
//              piece the month ending a range), 6 month name, 8 (else 10) year, 12 and 14 (or 16) the
//              years of a range, 18 a second name, 24 a name before the day, 26 an era word
//   time       0 hours and 2 minutes (their second pieces those ending a range), 4 seconds, 6, 8 morning
//              mark, 10 afternoon mark, 12 the minutes' own word
// A token without recorded pieces offers its whole text as entry 0. Text is Windows-1253.
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "lang/common/DatePieces.h"
#include "lang/common/DateReader.h"
#include "lang/common/FractionReader.h"
#include "lang/common/KeyReader.h"
#include "lang/common/Natures.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/ReversedNumber.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_grg/nlpe_grg.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

using namespace lang::natures;
constexpr int kModeLongSuffix = 82;
constexpr std::size_t kLongestSuffix = 20;
constexpr std::size_t kReaderDigits = 12;

using Piece = SaysPiece;
using lang::intOf;
using lang::oneOf;
constexpr auto two = lang::format2;

// Lower case in Windows-1253: Latin and Greek capitals, the accented ones included.
char lowerGreek(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 0x20);
  if ((u >= 0xC1 && u <= 0xD1) || (u >= 0xD3 && u <= 0xDB)) return static_cast<char>(u + 0x20);
  switch (u) {
    case 0xA2: return '\xDC';
    case 0xB8: return '\xDD';
    case 0xB9: return '\xDE';
    case 0xBA: return '\xDF';
    case 0xBC: return '\xFC';
    case 0xBE: return '\xFD';
    case 0xBF: return '\xFE';
    default: return ch;
  }
}

std::string lower(std::string t) {
  for (char& ch : t) ch = lowerGreek(ch);
  return t;
}

bool endsWith(const std::string& t, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return t.size() >= n && t.compare(t.size() - n, n, tail) == 0;
}

struct Reader : lang::KeyReader {
  // ---- The number reader ----
  int sayNumtoPho_grg(const std::string& text, char g, int mode) {
    const int before = made;
    const lang::ReversedNumber num(text);
    if (num.empty()) return 0;
    const bool cardinal = mode == 0;
    X_FIFO* arena = c->layerArena;
    // Billions.
    if (num.value(11, 9) != 0) {
      const char h = num.at(11);
      const auto t = num.value(10, 9);
      if (h != '0') {
        say(std::string("P#NU#HUNDRED#") + h, kNum);
        if (t > 0) say("P#NU#CHIFF2PL#" + num.two(9), kNum);
      } else if (t == 1) {
        say("P#NU#BILLIONS1", kNum);
      } else {
        say("P#NU#CHIFF2PL#" + num.two(9), kNum);
      }
      if (!cardinal && num.value(8, 0) == 0) {
        if (!(mode == 2 && say("P#NU#BILLIONORDI", kNum))) say("P#NU#BILLORDI#BILLION", kNum);
      } else {
        bool scale = (h != '0' || t > 1) && say("P#NU#BILLIONP", kNum);
        if (!scale && t >= 1 && num.value(8, 6) != 0) scale = say(t == 1 ? "P#NU#BILLIONS" : "P#NU#BILLIONP", kNum);
        if (!scale) say("P#NU#BILLION#BILLION", kNum);
      }
    }
    // Millions.
    if (num.value(8, 6) != 0) {
      const char h = num.at(8);
      const auto t = num.value(7, 6);
      if (cardinal) {
        if (h != '0') say(std::string("P#NU#HUNDRED#") + h, kNum);
        if (t == 1 && h == '0') {
          say("P#NU#MILLIONS1", kNum);
          sayFirst({"P#NU#MILLIONS", "P#NU#BILLION#MILLION"}, kNum);
        } else {
          if (t > 0) say("P#NU#CHIFF2PL#" + num.two(6), kNum);
          const bool scale = (h != '0' || t > 1) && say("P#NU#MILLIONP", kNum);
          if (!scale) {
            if (t == 1) {
              sayFirst({"P#NU#MILLIONS", "P#NU#BILLION#MILLION"}, kNum);
            } else if (t == 0) {
              say("P#NU#BILLION#MILLION", kNum);
            } else {
              sayFirst({"P#NU#MILLIONP", "P#NU#BILLION#MILLION"}, kNum);
            }
          }
        }
      } else {
        if (h != '0') count(creatHunOrdi(arena, c, s, mode, h));
        if (t > 0) count(creatTensOrdi(arena, c, s, mode, num.reversed(), 7, 6));
        count(creatBillOrdi(arena, c, s, mode));
      }
    }
    // Thousands: the noun is feminine, so are the number words before it.
    if (num.value(5, 3) != 0) {
      const char h = num.at(5);
      const auto t = num.value(4, 3);
      if (h != '0') {
        if (cardinal) {
          say(std::string("P#NU#HUNDREDF#") + h, kNum);
        } else {
          count(creatHunOrdi(arena, c, s, mode, h));
        }
      }
      if (t > 1) {
        if (cardinal) {
          say("P#NU#CHIFF2P#" + num.two(3), kNum);
        } else {
          count(creatTensOrdi(arena, c, s, mode, num.reversed(), 4, 3));
          count(creatThouOrdi(arena, c, s, mode));
        }
      } else if (!cardinal) {
        count(creatThouOrdi(arena, c, s, mode));
      } else if (t == 1 && h != '0') {
        say("P#NU#THOUSANDS1", kNum);
      }
      if (cardinal) {
        if (h == '0' && t == 1) {
          // Exactly one thousand agrees with the noun; a voice without the gendered word says the neuter.
          const char* gendered = g == 'f' ? "P#NU#THOUSANDF" : g == 'm' ? "P#NU#THOUSANDM" : nullptr;
          if (!(gendered && say(gendered, kNum))) say("P#NU#BILLION#THOUSAND", kNum);
        } else {
          say("P#NU#BILLION#THOUSANDS", kNum);
        }
      }
    }
    // Hundreds of the last group.
    const char h = num.at(2);
    const auto t = num.value(1, 0);
    if (h != '0') {
      if (!cardinal) {
        count(creatHunOrdi(arena, c, s, mode, h));
      } else if (h == '1' && t == 0) {
        sayFirst({"P#NU#HUNDRED#ONE", "P#NU#HUNDRED#1"}, kNum);
        return made - before;
      } else {
        const std::string digit(1, h);
        const bool gendered = h > '1' && (g == 'f' || g == 'm');
        if (!(gendered && say((g == 'f' ? "P#NU#HUNDREDF#" : "P#NU#HUNDREDMP#") + digit, kNum)))
          say("P#NU#HUNDRED#" + digit, kNum);
      }
    }
    // Tens and units.
    if (t == 0) return made - before;
    if (count(subNumOrd(arena, c, s, mode, num.two(0).c_str()))) return made - before;
    if (!cardinal) {
      count(creatTensOrdi(arena, c, s, mode, num.reversed(), 1, 0));
      return made - before;
    }
    // Before a vowel or a pause the full form; else the form of the gender.
    const int cls = g ? sayNature(c, static_cast<std::uint8_t>(g)) : -1;
    std::string prefix = "P#NU#CHIFF2PL#";
    if (!(cls == 0 || cls == 2 || g == '_')) {
      if (g == 'f') {
        prefix = "P#NU#CHIFF2P#";
      } else if (g == 'm') {
        prefix = "P#NU#CHIFF2PS#";
      }
    }
    say(prefix + num.two(0), kNum);
    return made - before;
  }

  // A half is a feminine ordinal, three quarters a masculine plural one; else the plain ordinal.
  void FractionDenumerator_grg(const std::string& d, bool numeratorOne) {
    if (sayNumtoPho_grg(d, 0, numeratorOne ? 5 : 3) == 0) sayNumtoPho_grg(d, 0, 1);
  }

  void digitsAlone(const std::string& d) { sayDigitsAlone(d, kNum); }

  // Leading zeros as the letter, the rest by the reader. Digits past what the reader takes are said one
  // by one rather than dropped.
  void zerosThenNumber(const std::string& d, char g, int mode, bool sayZeros = true) {
    std::size_t i = 0;
    for (; i < d.size() && d[i] == '0'; ++i) {
      if (sayZeros) spell('0');
    }
    const std::string rest = d.substr(i);
    if (rest.size() > kReaderDigits) {
      digitsAlone(rest);
    } else {
      sayNumtoPho_grg(rest, g, mode);
    }
  }

  // A word of the text itself, its transcription from the lexicon or else the letter-to-sound rules.
  void wordOfText(const std::string& text, std::uint8_t nature) {
    std::uint8_t entryNature = 0;
    std::uint16_t* codes = nullptr;
    if (getCodedTransFromDicoOrRules(c->workArena, c, text.c_str(), &entryNature, &codes, nullptr) < 0 || !codes)
      return;
    if (codes[0]) {
      NLPE_Word* after = s->wordCurrent ? s->wordCurrent : s->wordHeader;
      NLPE_Word* w =
          Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, wi, 0, 0, nature, 0, codes, text.c_str());
      if (w) {
        s->wordCurrent = w;
        ++made;
      }
    }
    X_FIFO_free(c->workArena, codes);
  }

  // ---- Numbers and amounts ----
  using Amount = SaysAmount;

  int modeOf(const std::string& suffix) {
    if (suffix.empty()) return 0;
    if (suffix.size() > kLongestSuffix) return kModeLongSuffix;
    std::uint8_t code = 0;
    if (FindCasFromDico(c, ("P#NU#DECL#" + suffix).c_str(), &code) == 1) return code;
    return kModeLongSuffix;
  }

  char genderOf(const Amount& a) const {
    if (!a.unit.empty()) return getGenderGRG(a.unit.c_str())[0];
    if (!a.word.empty()) return getGenderGRG(a.word.c_str())[0];
    if (!a.sign.empty()) return getGenderGRG(a.sign.c_str())[0];
    return getGenderGRG(nextText())[0];
  }

  void NumberInteger_grg(const Amount& a, char g, int mode) {
    // One declines with the currency it counts.
    const bool declined = !a.word.empty() && a.integer == "1" && say("P#NU#DECL#" + lower(a.word), kPlain);
    if (!declined) zerosThenNumber(a.integer, g, mode);
    if (mode == kModeLongSuffix) wordOfText(a.suffix, kMonth);
  }

  void DecimalPart_grg(const std::string& d, const std::string& sign, bool sayZeros) {
    char g = nextFirst();
    if (!g) g = oneOf(lower(sign), {"\xA3", "gbp"}) ? 'f' : '_';
    zerosThenNumber(d, g, 0, sayZeros);
  }

  void sayNum_grg(Amount a) {
    takeNumberSign_iti(c, s, a);
    const int mode = modeOf(a.suffix);
    const char g = genderOf(a);
    NumberInteger_grg(a, g, mode);
    sayAmountRest_iti(a, {[this](const std::string& key, std::uint8_t nature) { return say(key, nature); },
                          [](const std::string& name) { return lower(name); },
                          [this, &a](const std::string& d, bool cents) { DecimalPart_grg(d, a.sign, !cents); }});
  }

  void cardinal(const std::string& digitsText) {
    Amount a;
    a.integer = digitsText;
    sayNum_grg(a);
  }

  // ---- Telephone numbers ----
  // One group of digits ending at position end of the number.
  void sayTeleph_grg(const std::string& group, std::size_t end) {
    pause();
    const std::size_t n = group.size();
    if (n <= 3) {
      cardinal(group);
    } else if (n == 4) {
      cardinal(group.substr(0, 2));
      if (!(group.compare(0, 2, "00") == 0 && end <= 4)) pause();
      cardinal(group.substr(2));
    } else if (n == 5) {
      cardinal(group.substr(0, 2));
      if (group.compare(0, 2, "00") == 0 && end <= 5) {
        cardinal(group.substr(2));
      } else {
        pause();
        cardinal(group.substr(2, 2));
        pause();
        cardinal(group.substr(4));
      }
    } else {
      digitsAlone(group);
    }
  }

  // ---- Years and dates ----
  void sayYear_grg(const std::string& text) { Year_grg(lang::yearDigits(text)); }

  // Three or four digits by their century, else (or when the voice lacks its words) a cardinal; nothing
  // without digits.
  void Year_grg(const std::string& y) {
    if (!y.empty())
      lang::sayYearOrNumber(y, {kNum, "P#NU#CHIFF2PL#", kMonth}, sayer(),
                            [this](const std::string& d) { cardinal(d); });
  }

  // ---- Times ----
  void SayTimeSec_grg(int h, const std::string& mm, const std::string& ss) {
    const int m = intOf(mm), sec = intOf(ss);
    say(m == 0 ? "P#HR#HMS0" : "P#HR#HMS", kPlain);
    if (m != 0 || h != 0) say("P#TI#MIN" + mm, kNum);
    // The minutes' noun has one form before the seconds and another ending the time.
    if (sec != 0) {
      say(m == 1 ? "P#HR#MS1" : "P#HR#MS", kPlain);
      say("P#NU#CHIFF2PL#" + ss, kNum);
      say(sec == 1 ? "P#HR#SECOND" : "P#HR#SECONDS", kPlain);
    } else {
      say(m == 1 ? "P#HR#MINUTE" : "P#HR#MINUTES", kPlain);
    }
  }

  void SayTimeMin_grg(const std::string& said, bool zero, const Piece& minutesWord) {
    say(zero ? "P#HR#HM0" : "P#HR#HM", kPlain);
    say("P#TI#MIN" + said, kNum);
    if (minutesWord.present) {
      say("P#HR#" + lower(minutesWord.text), kPlain);
    } else {
      say(intOf(said) == 1 ? "P#HR#MINUTE1" : "P#HR#MINUTES", kPlain);
    }
  }

  void dateItems(const char* order, const Piece& day, const Piece& weekday, const Piece& secondDay,
                 const Piece* const names[3]) {
    lang::sayDateItems(*this, order, day, weekday, secondDay, names, {lower, nullptr});
  }

  // A date of day, month and year in digits, a two-digit year completed to its century.
  void sayDate_default_grg(const Piece& day, const Piece& month, const Piece& yearPiece) {
    lang::sayNumericDate(c, s, day, month, yearPiece, [this](const std::string& y) { sayYear_grg(y); });
  }

  // The says routines' steps, on the reader of their token.
  int number(), fraction(), telephone(), date(), time();
};

}  // namespace

const char* getGenderGRG(const char* name) {
  if (!name || !name[0]) return "n";
  const std::string t = name;
  std::string low = lower(t);
  // A capital sigma lowers to the medial form; at the end of a word it is the final one.
  if (low.back() == '\xF3') low.back() = '\xF2';
  if (endsWith(t, "\xEF\xE9") || endsWith(t, "\xEF\xDF")) return "m";
  if (t == "\xF4." || t == "\xD4.") return "m";
  if (low ==
          "\xB0"
          "c" ||
      low ==
          "\xB0"
          "k")
    return "m";
  if (t.size() >= 3 && (endsWith(t, "\xE5\xE9\xF2") || endsWith(t, "\xE5\xDF\xF2"))) return "f";
  // £, the pound, the Swedish and Norwegian crowns, the Cypriot pound, thousands.
  if (oneOf(low, {"\xA3", "gbp", "sek", "nok", "cyp", "\xF7\xE9\xEB\xE9\xDC\xE4\xE5\xF2", "\xF7\xDF\xEB\xE9\xE1"}))
    return "f";
  return "n";
}

int Reader::number() {
  sayNum_grg(amountOf_iti(s, c, wi));
  return 0;
}

int sayNumber_grg(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::number); }

int Reader::fraction() {
  const std::optional<lang::FractionDigits> f = lang::fractionToRead(*this, 0, 2);
  if (!f) return 0;
  sayNumtoPho_grg(f->numerator, 0, 0);
  FractionDenumerator_grg(f->denominator, f->numerator == "1");
  return 0;
}

int sayFraction_grg(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  return lang::readToken(s, c, wi, &Reader::fraction);
}

int Reader::telephone() {
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = lower;
  rules.group = [&](const lang::PhoneGroup& g) {
    sayTeleph_grg(g.digits, g.end);
    return true;
  };
  rules.extension = [&](const std::string& text) { digitsAlone(digitsOnly(text)); };
  return lang::readTelephone(c, s, lang::phoneParts(c, wi, 2), rules);
}

int sayTel_grg(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::telephone); }

int Reader::date() {
  const lang::DatePieces p = lang::datePieces(c, wi);
  const Piece &day = p.day, &weekday = p.weekday, &secondDay = p.secondDay, &secondMonth = p.secondMonth;
  if (lang::offCalendar(wi, {day.text, secondDay.text}, {p.month.text, secondMonth.text}))
    return sayTokenNumbers(s, c, wi);
  Piece month = p.month;
  if (month.present) month.text = lang::twoDigitMonth(c, p);
  const bool lone = !weekday.present && !p.monthName.present && !p.secondName.present;
  if (day.present && month.present && lone && !p.rangeFrom.present && !p.rangeTo.present && !secondDay.present) {
    sayDate_default_grg(day, month, p.year);
    return 0;
  }
  // Two full dates, the second with the range's year.
  if (p.year.present && p.rangeTo.present && !p.rangeFrom.present) {
    say(oneOf(day.text, {"1", "01"}) ? "P#DA#LINK" : "P#DA#HYPHENDAY2", kPlain);
    sayDate_default_grg(day, month, p.year);
    say("P#HR#HYPHEN", kPlain);
    sayDate_default_grg(secondDay, secondMonth, p.rangeTo);
    return 0;
  }
  const Piece* const names[3] = {&p.before, &p.monthName, &p.secondName};
  const std::string endMonth = two(digitsOnly(secondMonth.text));
  const auto sayEra = [&] {
    if (p.era.present) say("P#DA#" + lower(p.era.text), kPlain);
  };
  switch (lang::dateArrangement(day, weekday, month, p.monthName, p.secondName, p.year)) {
    case lang::DateArrangement::DayFirst:
      if (day.present && secondDay.present && month.present && secondMonth.present) {
        // A day range across two months: each day with its own month.
        dateItems("130", day, weekday, secondDay, names);
        say("P#DA#2NDEXTRA", kPlain);
        sayEra();
        say("P#DA#MONTH#" + month.text, kNum);
        dateItems("2", day, weekday, secondDay, names);
        say("P#DA#2NDEXTRA", kPlain);
        say("P#DA#MONTH#" + endMonth, kNum);
      } else {
        dateItems("1302", day, weekday, secondDay, names);
        if (month.present || secondMonth.present || p.monthName.present || p.secondName.present)
          say("P#DA#2NDEXTRA", kPlain);
        sayEra();
        if (month.present && !secondMonth.present) say("P#DA#MONTH#" + month.text, kNum);
      }
      dateItems("45", day, weekday, secondDay, names);
      break;
    case lang::DateArrangement::MonthNameFirst: dateItems("4102", day, weekday, secondDay, names); break;
    case lang::DateArrangement::WeekdayFirst: dateItems("1402", day, weekday, secondDay, names); break;
  }
  if (p.year.present) sayYear_grg(digitsOnly(p.year.text));
  if (p.range() && !secondMonth.present) {
    // The second year as written: 1995-7 is not completed to 1997.
    sayYear_grg(digitsOnly(p.rangeFrom.text));
    say("P#DA#HYPHENYEAR", kPlain);
    sayYear_grg(digitsOnly(p.rangeTo.text));
  }
  return 0;
}

int sayDate_grg(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::date); }

int Reader::time() {
  const SaysTimePieces t = timePieces_iti(c, wi);
  const Piece& minutesWord = t.twelve;
  const SaysTimeEnds& ends = t.ends;
  const auto digits = [&](const Piece& p) { return two(digitsOnly(p.text)); };
  const std::string hh = digits(t.hours), hh2 = digits(t.toHour);
  const int h = intOf(hh), m = t.minutes.present ? intOf(digits(t.minutes)) : 0;
  // Each end with minutes or seconds of its own says them after its own hour.
  const auto sayOwn = [&](int hourValue, const Piece& minutesPiece, const Piece& secondsPiece) {
    if (secondsPiece.present) {
      SayTimeSec_grg(hourValue, digits(minutesPiece), digits(secondsPiece));
    } else if (minutesPiece.present) {
      SayTimeMin_grg(digits(minutesPiece), intOf(minutesPiece.text) == 0, minutesWord);
    }
  };
  // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
  if (sayNoonOrMidnight_iti(c, s, t, h, m)) return 0;
  say("P#TI#HOUR" + hh, kPlain);
  if (ends.apart) sayOwn(h, ends.minutes, ends.seconds);
  if (t.toHour.present) {
    say("P#HR#HYPHEN", kPlain);
    say("P#TI#HOUR" + hh2, kPlain);
  }
  if (ends.apart) {
    sayOwn(intOf(hh2), ends.minutes2, ends.seconds2);
  } else if (ends.seconds.present) {
    SayTimeSec_grg(h, digits(ends.minutes), digits(ends.seconds));
  } else if (ends.seconds2.present) {
    SayTimeSec_grg(intOf(hh2), digits(ends.minutes2), digits(ends.seconds2));
  } else if (ends.minutes.present || ends.minutes2.present) {
    // The minutes both ends share, or those of the end alone ("10-12:30").
    const std::string first = digits(ends.minutes.present ? ends.minutes : ends.minutes2), end = digits(ends.minutes2);
    SayTimeMin_grg(ends.minutes2.present && intOf(end) != 0 ? end : first, intOf(first) == 0, minutesWord);
  }
  if (t.morning.present || t.afternoon.present)
    say(std::string("P#HR#") + (t.morning.present ? "am" : "") + (t.afternoon.present ? "pm" : ""), kPlain);
  return 0;
}

int sayTime_grg(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return lang::readToken(s, c, wi, &Reader::time); }

}  // namespace speech
