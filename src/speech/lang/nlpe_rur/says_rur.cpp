// Russian readers of numbers, money, units, decimals, fractions, years, dates, times and telephone
// numbers. The token's pieces are entries of its match, each the capture group's number halved (the
// integer is entry 0, the decimals 1, ...). Every Cyrillic text here is Windows-1251.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "core/support/BBANSI.h"
#include "lang/common/DateReader.h"
#include "lang/common/KeyReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/Piece.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

// ---- Windows-1251 words ----
constexpr const char* kExactly = "\xF0\xEE\xE2\xED\xEE";  // ровно
constexpr const char* kMinuteUnit = "\xEC\xE8\xED.";      // мин.
constexpr const char* kSecondUnit = "\xF1\xE5\xEA.";      // сек.
constexpr const char* kTenths[3] = {"\xF1\xFF\xF2\xE0\xFF", "\xF1\xFF\xF2\xFB\xE5", "\xF1\xFF\xF2\xFB\xF5"};
constexpr const char* kHundredths[3] = {"\xF1\xEE\xF2\xE0\xFF", "\xF1\xEE\xF2\xFB\xE5", "\xF1\xEE\xF2\xFB\xF5"};
constexpr const char* kThousandths[3] = {"\xF2\xFB\xF1\xFF\xF7\xED\xE0\xFF", "\xF2\xFB\xF1\xFF\xF7\xED\xFB\xE5",
                                         "\xF2\xFB\xF1\xFF\xF7\xED\xFB\xF5"};
// The units whose counted noun is feminine.
constexpr const char* kFeminine[] = {"bam",
                                     "czk",
                                     "\xEA\xEE\xEF.",      // коп.
                                     "\xEA\xEE\xEF",       // коп
                                     "\xEC\xE8\xED.",      // мин.
                                     "\xEC\xE8\xED",       // мин
                                     "\xF1\xE5\xEA.",      // сек.
                                     "\xF1\xE5\xEA",       // сек
                                     "\xEC\xF1\xE5\xEA.",  // мсек.
                                     "\xEC\xF1\xE5\xEA",   // мсек
                                     "\xE8\xE5\xED.",      // иен.
                                     "\xE8\xE5\xED",       // иен
                                     "\xF2\xFB\xF1.",      // тыс.
                                     "\xF2.",              // т.
                                     "\xEA\xE0\xEB",       // кал
                                     "\xEA\xEA\xE0\xEB",   // ккал
                                     "cal",
                                     "ccal",
                                     "\x89"};  // ‰

using lang::digitsOnly;
using lang::Piece;
using lang::tokenOf;

Piece piece(NLPE_Context* c, const NLPE_WordIn* wi, int entry) { return lang::textPiece(c, wi, entry); }

// The entry's second piece: its sub-match matched again later in the token (the end of a range).
Piece secondPiece(NLPE_Context* c, const NLPE_WordIn* wi, int entry) { return lang::pieceAt(c, wi, entry, true); }

std::string lowered(NLPE_Context* c, const std::string& text) { return lang::translatedKeeping(c, text); }

std::int64_t value(const std::string& digits) {
  std::int64_t v = 0;
  for (std::size_t i = 0; i < digits.size() && i < 15; ++i) v = v * 10 + (digits[i] - '0');
  return v;
}

std::string two(std::int64_t n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// "sing" when the number ends in 1 (not 11), "two" in 2-4 (not 12-14), else "".
const char* countSuffix(std::int64_t n) {
  const std::int64_t u = n % 10, t = n / 10 % 10;
  if (u == 1 && t != 1) return "sing";
  if (u >= 2 && u <= 4 && t != 1) return "two";
  return "";
}

std::string nextText(const NLPE_WordIn* wi) {
  return wi && wi->next && wi->next->text && wi->next->type != WORDIN_HEADER ? wi->next->text : "";
}

char getGenderRUR(const std::string& word) {
  for (const char* f : kFeminine) {
    if (BBANSI_stricmp(word.c_str(), f) == 0) return 'f';
  }
  return 'm';
}

struct Reader {
  NLPE_Context* c;
  DLSTTS* s;
  NLPE_WordIn* wi;

  int say(const std::string& key, std::uint8_t nature = 0) {
    return creatNumItem(c->layerArena, c, s, key.c_str(), nature);
  }
  // The key with "sing", or the bare key when that one is missing.
  void saySing(const std::string& key) {
    if (say(key + "sing") == 0) say(key);
  }
  bool inList(int list, char g) const {
    const auto* chars = reinterpret_cast<const char*>(c->natureLists[list]);
    return chars && g && std::strchr(chars, g);
  }
  void separator() {
    const NLPE_Word* before = s->wordCurrent;
    saySpellLetter(s, c, 0, true);
    for (NLPE_Word* w = s->wordCurrent; w && w != before && w != s->wordHeader; w = w->previous) natureOf(w) = 54;
  }
  void digitByDigit(const std::string& digits) {
    for (char d : digits) {
      if (d >= '0' && d <= '9') say(d == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + d, 41);
    }
  }

  // sayNumtoPho_rur: gender 'f', 'm', '_' or another letter; mode 0 cardinal, else an ordinal case.
  int sayNumtoPho_rur(const std::string& text, char g, int mode) {
    std::size_t lead = 0;
    while (lead < text.size() && text[lead] == '0') ++lead;
    if (lead == text.size()) return 1;
    char rev[13];
    sayNumRevert(text.c_str() + lead, rev);
    const bool ordinal = mode != 0;
    struct Scale {
      int position;
      const char* single;
      const char* paucal;
      const char* plural;
    };
    static const Scale kScales[] = {{9, "P#NU#BILLION#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONP"},
                                    {6, "P#NU#BILLION#MILLION", "P#NU#MILLIONS", "P#NU#MILLIONP"},
                                    {3, "P#NU#BILLION#THOUSAND", "P#NU#THOUSANDS", "P#NU#THOUSANDP"}};
    for (const Scale& sc : kScales) {
      const std::int64_t h = digits(rev, sc.position + 2, sc.position + 2);
      const std::int64_t t = digits(rev, sc.position + 1, sc.position);
      const std::int64_t u = t % 10;
      if (h == 0 && t == 0) continue;
      const bool below = digits(rev, sc.position - 1, 0) != 0;
      const bool lastWord = ordinal && !below;
      if (h) say("P#NU#HUNDRED#" + std::to_string(h), 41);
      if (sc.position == 3) {
        const bool unitsGroup = digits(rev, 2, 0) != 0;
        if (t > 1) {
          say((!ordinal ? "P#NU#CHIFF2PS#" : unitsGroup ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2P#") + two(t), 41);
        } else if (t == 1 && (!ordinal || h > 0 || unitsGroup)) {
          say("P#NU#THOUSANDS1", 41);
        }
      } else if (t > 0 && !(t == 1 && h == 0 && lastWord)) {
        say((lastWord ? "P#NU#CHIFF2P#" : "P#NU#CHIFF2PL#") + two(t), 41);
      }
      if (lastWord) {
        if (sc.position == 9) {
          const char* declined = mode == 'A'   ? "P#NU#BILLORDIABL#BILLION"
                                 : mode == 'L' ? "P#NU#BILLORDIGEN#BILLION"
                                 : mode == 'M' ? "P#NU#BILLORDIGENP#BILLION"
                                 : mode == 'W' ? "P#NU#BILLORDINOMP#BILLION"
                                               : nullptr;
          if (!declined || say(declined, 41) == 0) say("P#NU#BILLORDI#BILLION", 41);
        } else if (sc.position == 6) {
          creatBillOrdi(c->layerArena, c, s, mode);
        } else {
          creatThouOrdi(c->layerArena, c, s, mode);
        }
        continue;
      }
      const bool teen = t >= 12 && t <= 14;
      say(u == 1 && t != 11 ? sc.single : u >= 2 && u <= 4 && !teen ? sc.paucal : sc.plural, 41);
    }
    const std::int64_t h = digits(rev, 2, 2);
    const std::int64_t t = digits(rev, 1, 0);
    if (h) {
      if (ordinal && t == 0) {
        creatHunOrdi(c->layerArena, c, s, mode, static_cast<char>('0' + h));
        return 1;
      }
      say("P#NU#HUNDRED#" + std::to_string(h), 41);
    }
    if (t == 0) return 1;
    const std::string last = two(t);
    if (subNumOrd(c->layerArena, c, s, mode, last.c_str()) > 0) return 1;
    if (ordinal) {
      creatTensOrdi(c->layerArena, c, s, mode, rev, 1, 0);
      return 1;
    }
    std::string prefix;
    if ((c->natureLists[0] && inList(0, g)) || (c->natureLists[2] && (g == '_' || inList(2, g)))) {
      prefix = "P#NU#CHIFF2PL#";
    } else {
      prefix = (wi && wi->type == 13) || g == 'f' ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
    }
    say(prefix + last, 41);
    return 1;
  }

  // The denominator as an ordinal, singular after a numerator ending in one (not eleven); the plain
  // ordinal when the voice lacks that form.
  void FractionDenumerator_rur(const std::string& digits, std::int64_t numerator) {
    const NLPE_Word* mark = s->wordCurrent;
    sayNumtoPho_rur(digits, 0, numerator % 10 == 1 && numerator % 100 != 11 ? 'W' : 5);
    if (s->wordCurrent == mark) sayNumtoPho_rur(digits, 0, 1);
  }
};

std::string currencyKey(NLPE_Context* c, const std::string& symbol) {
  for (const char* keep : {"DM", "L", "S", "W"}) {
    if (symbol == keep) return symbol;
  }
  return lowered(c, symbol);
}

}  // namespace

// ---- Numbers, money, units and decimals ----

namespace {

// A number token's pieces as the steps of the number reader take them.
struct Amount {
  Piece integer, decimal, suffix, currency, unit, multiplier;
  char separator = 0;
  std::string next;  // the next token's text
  std::int64_t whole = 0, cents = 0;
  bool someCents = false;
};

// 5. The currency after the integer.
void MoneyInteger_rur(Reader& r, const Amount& a) {
  const bool millions = a.whole >= 1000000 && a.whole % 1000000 == 0;
  if (!a.someCents && (a.multiplier.present || millions)) {
    if (a.multiplier.present) r.say("P#CU#" + a.multiplier.text + countSuffix(a.whole));
    r.say("P#CU#de");
  }
  const std::string key = "P#CU#" + currencyKey(r.c, a.currency.text);
  if (a.whole == 1 && !a.multiplier.present) {
    r.saySing(key);
  } else {
    r.say(a.multiplier.present ? key : key + countSuffix(a.whole));
  }
}

// 6. A unit after a whole number.
void UnitInteger_rur(Reader& r, const Amount& a) {
  const std::string key = "P#CU#" + a.unit.text;
  if (a.whole == 1 && !a.multiplier.present) {
    r.saySing(key);
  } else {
    r.say(key + countSuffix(a.whole));
  }
}

// 7. The decimal separator; a single decimal of cents is tens of cents.
void SignDecimal_rur(Reader& r, const Amount& a, std::string& fraction) {
  // An amount with a multiplier word ("1,5 mln") reads its decimals as a number, not as cents.
  if (a.currency.present && !a.multiplier.present) {
    r.say("P#CU#COMA", 41);
    if (fraction.size() == 1) fraction += '0';
    lang::spellZerosPastCents(r.c, r.s, true, fraction, [&r] { r.say("P#NU#ZERO", 41); });
  } else if (a.separator == '.' || a.separator == ',') {
    const std::int64_t u = a.whole % 10, t = a.whole / 10 % 10;
    r.say(!a.integer.present ? "P#NU#COMAP"
          : u == 1 && t != 1 ? "P#NU#COMA1"
          : u == 2 && t != 1 ? "P#NU#COMAS"
                             : "P#NU#COMAP",
          41);
  } else if (a.separator) {
    r.say("P#DECIMAL", 39);
  }
}

// 8. The decimals, and the fraction word of a plain number.
void DecimalPart_rur(Reader& r, const Amount& a, const std::string& fraction, std::int64_t f) {
  if (fraction.size() > 3) {
    r.digitByDigit(fraction);
  } else if (f == 0) {
    r.say("P#NU#ZERO", 41);
  } else {
    r.sayNumtoPho_rur(fraction, a.next.empty() ? 'f' : a.next[0], 0);
  }
  if (!a.currency.present && !fraction.empty() && fraction.size() <= 3) {
    const std::int64_t u = f % 10, t = f / 10 % 10;
    const int form = u == 1 && (fraction.size() == 1 || t != 1)   ? 0
                     : u == 2 && (fraction.size() == 1 || t != 1) ? 1
                                                                  : 2;
    if (fraction.size() == 1) {
      r.say(std::string("P#CU#de") + kTenths[form]);
    } else {
      r.say(std::string("P#CU#") + (fraction.size() == 2 ? kHundredths[form] : kThousandths[form]));
    }
  }
}

// 9. The currency after the decimals.
void MoneyDecimalPart_rur(Reader& r, const Amount& a, std::int64_t f) {
  const std::string key = "P#CU#" + currencyKey(r.c, a.currency.text);
  if (a.multiplier.present) {
    r.say("P#CU#" + a.multiplier.text + countSuffix(f));
    r.say(key);
  } else if (f == 1) {
    r.saySing(key + "#C");
  } else {
    r.say(key + "#C" + countSuffix(f));
  }
}

// 9. The unit after the decimals.
void UnitDecimalPart_rur(Reader& r, const Amount& a) {
  r.say("P#CU#" + a.unit.text + (a.integer.present ? "two" : ""));
}

int sayNum_rur(Reader& r, Amount a) {
  NLPE_Context* c = r.c;
  // 1. A number sign reads as a sign; the amount's currency is then empty.
  for (const char* sign : {"#", "N.", "n.", "Nn.", "nn."}) {
    if (!a.currency.present || a.currency.text != sign) continue;
    r.say("P#CU#" + a.currency.text);
    a.currency.text.clear();
    break;
  }
  a.integer.text = digitsOnly(c, a.integer.text);
  a.decimal.text = digitsOnly(c, a.decimal.text);
  a.unit.text = lowered(c, a.unit.text);
  a.multiplier.text = lowered(c, a.multiplier.text);
  // 2. The ordinal case from the declension suffix.
  int mode = 0;
  if (a.suffix.present) {
    std::uint8_t kase = 0;
    mode = FindCasFromDico(c, ("P#NU#DECL#" + a.suffix.text).c_str(), &kase) ? kase : 1;
  }
  // 3. The gender of the counted word.
  char g = 0;
  if (a.separator) {
    g = 'f';
  } else if (a.unit.present) {
    g = getGenderRUR(a.unit.text);
  } else if (a.multiplier.present) {
    g = getGenderRUR(a.multiplier.text);
  } else if (a.currency.present) {
    g = getGenderRUR(a.currency.text);
  } else if (!a.next.empty()) {
    g = getGenderRUR(a.next) == 'f' ? 'f' : a.next[0];
  }
  // 4. The integer.
  a.whole = value(a.integer.text);
  if (a.integer.present) {
    for (std::size_t i = 0; i < a.integer.text.size() && a.integer.text[i] == '0'; ++i) r.say("P#NU#ZERO", 41);
    r.sayNumtoPho_rur(a.integer.text, g, mode);
  }
  a.cents = value(a.decimal.text);
  a.someCents = a.decimal.present && a.cents != 0;
  if (a.currency.present && !(a.multiplier.present && a.someCents)) MoneyInteger_rur(r, a);
  if (a.unit.present && !a.currency.present && !a.decimal.present) UnitInteger_rur(r, a);
  if (!a.decimal.present) return 0;
  std::string fraction = a.decimal.text;
  if (a.currency.present && !a.someCents) return 0;
  SignDecimal_rur(r, a, fraction);
  const std::int64_t f = value(fraction);
  DecimalPart_rur(r, a, fraction, f);
  if (a.currency.present) {
    MoneyDecimalPart_rur(r, a, f);
  } else if (a.unit.present) {
    UnitDecimalPart_rur(r, a);
  }
  return 0;
}

}  // namespace

int sayNumber_rur(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  Reader r{c, s, wi};
  Amount a;
  a.integer = piece(c, wi, 0);
  a.decimal = piece(c, wi, 1);
  a.suffix = piece(c, wi, 2);
  a.currency = piece(c, wi, 3);
  a.unit = piece(c, wi, 4);
  a.multiplier = piece(c, wi, 5);
  if (a.decimal.present && c->layers && c->layers[1]) {
    const auto* chunk = reinterpret_cast<const char*>(c->layers[1]);
    const auto available = static_cast<std::int32_t>(1 + std::strlen(chunk + 1));
    for (std::int32_t i = std::min(a.decimal.start, available) - 1; i > 0 && i >= wi->first; --i) {
      if (chunk[i] == ',' || chunk[i] == '.') {
        a.separator = chunk[i];
        break;
      }
    }
  }
  if (lang::minusBeforeFigure(wi->text) && (a.currency.present || a.unit.present)) r.say("P#CU#MINUS", 41);
  a.next = nextText(wi);
  return sayNum_rur(r, a);
}

// ---- Fractions ----

int sayFraction_rur(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  Reader r{c, s, wi};
  auto [n, d] = lang::fractionPieces(c, wi, 0, 1, lang::Unmatched::WholeText);
  if (!n.present || !d.present) return 0;
  n.text = digitsOnly(c, n.text);
  d.text = digitsOnly(c, d.text);
  const NLPE_WordIn* before = wi->previous;
  if (before && before != s->wordInHeader && before->type == 10) r.say("P#CU#COMA", 41);
  if (r.say("P#FR#" + n.text + "/" + d.text) != 0) return 0;
  r.sayNumtoPho_rur(n.text, 0, 0);
  r.FractionDenumerator_rur(d.text, value(n.text));
  return 0;
}

// ---- Times ----

namespace {

void hourWord(Reader& r, std::int64_t h, bool seconds, bool minutes) {
  if (seconds && h == 0) {
    r.say(minutes ? "P#HR#HMS" : "P#HR#HMS0");
  } else {
    r.say(h == 1 ? "P#HR#HM1" : h >= 2 && h <= 4 ? "P#HR#HOURS" : "P#HR#HOURP");
  }
}

void minuteWord(Reader& r, std::int64_t m) {
  if (m == 1) {
    r.say("P#HR#MINUTE1");
  } else if (m <= 4) {
    r.say("P#HR#MINUTES");
  } else if (m >= 10 && m <= 19) {
    r.say("P#HR#MINUTEP");
  } else {
    r.say(std::string("P#CU#") + kMinuteUnit + countSuffix(m));
  }
}

// One time of a range after its hour: the hour word, then its minutes with their word, or "exactly".
void hourAndMinutes(Reader& r, std::int64_t h, std::int64_t m) {
  hourWord(r, h, false, true);
  if (m == 0) {
    r.say(std::string("P#HR#") + kExactly);
    return;
  }
  r.say("P#TI#MIN" + two(m), 41);
  minuteWord(r, m);
}

}  // namespace

namespace {

// Hours, minutes and seconds in digits, for a token without recorded pieces ("9:30", "8:00-9:30").
void splitTime(const std::string& text, Piece* parts, int count) {
  int n = 0;
  for (std::size_t i = 0; i < text.size() && n < count; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      parts[n].text += text[i];
      parts[n].present = true;
    } else if (parts[n].present) {
      ++n;
    }
  }
}

std::int64_t timeValue(NLPE_Context* c, const Piece& p) { return value(digitsOnly(c, p.text).substr(0, 4)); }

}  // namespace

namespace {

// The hour word, minutes and seconds of a time with seconds.
void SayTimeSec_rur(Reader& r, std::int64_t hour, std::int64_t mv, std::int64_t sec) {
  hourWord(r, hour, true, mv != 0);
  if (mv != 0) {
    r.say("P#TI#MIN" + two(mv), 41);
  } else if (sec == 0) {
    r.say(std::string("P#HR#") + kExactly);
  }
  if (sec == 0 || mv != 0) {
    const std::int64_t u = mv % 10, t = mv / 10 % 10;
    r.say(mv == 1 || (u == 1 && t != 1)                          ? "P#HR#MINUTE1"
          : (mv >= 2 && mv <= 4) || (u >= 2 && u <= 4 && t != 1) ? "P#HR#MINUTES"
                                                                 : "P#HR#MINUTEP");
  }
  r.say(mv == 0 ? "P#HR#MS" : "P#HR#MS0");
  r.say((sec == 1 || sec == 2 ? "P#TI#MIN" : "P#NU#CHIFF2PL#") + two(sec), 41);
  if (sec == 1) {
    r.say("P#HR#SECOND");
  } else if (sec >= 10 && sec <= 19) {
    r.say("P#HR#SECONDS");
  } else {
    r.say(std::string("P#CU#") + kSecondUnit + countSuffix(sec));
  }
}

// The hour word and minutes of a time without seconds: a range's end minutes come first; on a whole first
// hour they are all there is to say.
void SayTimeMin_rur(Reader& r, std::int64_t hour, std::int64_t m, std::int64_t endM) {
  hourWord(r, hour, false, true);
  if (endM != 0) r.say("P#TI#MIN" + two(endM), 41);
  if (m == 0) {
    if (endM == 0) r.say(std::string("P#HR#") + kExactly);
  } else {
    r.say("P#TI#MIN" + two(m), 41);
    minuteWord(r, m);
  }
}

}  // namespace

int sayTime_rur(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  Reader r{c, s, wi};
  Piece e[7];
  for (int k = 0; k < 7; ++k) e[k] = piece(c, wi, k);
  // The end of a range: a second hour, a second minutes piece.
  Piece end[2] = {secondPiece(c, wi, 0), secondPiece(c, wi, 1)};
  if (!wi->match && e[0].present) {
    const std::string text = e[0].text;
    const std::size_t hyphen = text.find('-');
    for (int k = 0; k < 3; ++k) e[k] = Piece{};
    splitTime(text.substr(0, hyphen), e, 3);
    if (hyphen != std::string::npos) splitTime(text.substr(hyphen + 1), end, 2);
  }
  // Minutes first matched after the second hour are the end's ("10-12:30"), not the start's.
  if (end[0].present && e[1].present && !end[1].present && wi->match && e[1].start > end[0].start) {
    end[1] = e[1];
    e[1] = Piece{};
  }
  const bool minutes = e[1].present || end[1].present, seconds = e[2].present, am = e[4].present, pm = e[5].present;
  const bool ranged = end[0].present;
  const std::int64_t h = timeValue(c, e[0]), m = timeValue(c, e[1]), sec = timeValue(c, e[2]);
  const std::int64_t endH = timeValue(c, end[0]), endM = timeValue(c, end[1]);
  // The hour word agrees with the hour said just before it: the end of a range.
  const std::int64_t hw = ranged ? endH : h;
  // Seconds before the second hour are the start's ("10:15:30-12"); without recorded pieces the end has none.
  const bool startSeconds = ranged && seconds && (!wi->match || e[2].start < end[0].start);
  // A range whose first time has minutes (or seconds) reads as two times, each hour followed by its own.
  const bool twoTimes = ranged && e[0].present && ((minutes && !seconds && m != 0) || startSeconds);
  const auto sayClock = [&](std::int64_t hourValue, std::int64_t mv) { SayTimeSec_rur(r, hourValue, mv, sec); };
  if (e[0].present) {
    // Noon and midnight stand for a lone time; a range reads both its hours.
    if (m == 0 && !seconds && !ranged) {
      if (h == 12 && !am && !pm && !e[3].present && r.say("P#HR#NOON") > 0) return 0;
      if (h == 0 && r.say("P#HR#MIDNIGHT") > 0) return 0;
    }
    r.say("P#TI#HOUR" + two(h));
    if (ranged && !twoTimes) {
      r.say("P#HR#HYPHEN");
      r.say("P#TI#HOUR" + two(endH));
    }
  }
  if (twoTimes) {
    if (startSeconds) {
      sayClock(h, m);
    } else {
      hourAndMinutes(r, h, m);
    }
    r.say("P#HR#HYPHEN");
    r.say("P#TI#HOUR" + two(endH));
    if (end[1].present) hourAndMinutes(r, endH, endM);
  } else if (seconds) {
    // Seconds after the second hour go with the end's minutes ("10-12:30:15").
    sayClock(hw, e[1].present ? m : endM);
  } else if (minutes) {
    SayTimeMin_rur(r, hw, m, endM);
  }
  if (am) r.say("P#HR#am");
  if (pm) r.say("P#HR#pm");
  return 0;
}

// ---- Telephone numbers ----

namespace {

// A run of a telephone number, after a separator: digit by digit when it has four digits or more and no
// leading zero, more than four with one leading zero, or six or more with two; else a number.
void sayTeleph_rur(Reader& r, const std::string& run) {
  const std::size_t n = run.size();
  const bool zero = run[0] == '0', zeros = run.compare(0, 2, "00") == 0, three = run.compare(0, 3, "000") == 0;
  r.separator();
  if ((n >= 4 && !zero) || (n > 4 && zero && !zeros) || (n >= 6 && zeros && !three)) {
    r.digitByDigit(run);
  } else {
    r.sayNumtoPho_rur(run, 0, 0);
  }
}

}  // namespace

int sayTel_rur(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  Reader r{c, s, wi};
  lang::PhoneParts parts{piece(c, wi, 0), piece(c, wi, 1), piece(c, wi, 2), piece(c, wi, 3)};
  if (!wi->match) std::swap(parts.prefix, parts.number);  // a token without pieces is its number
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return lowered(c, text); };
  rules.pause = [&] { r.separator(); };
  rules.group = [&](const lang::PhoneGroup& g) {
    sayTeleph_rur(r, g.digits);
    return true;
  };
  rules.extension = [&](const std::string& text) { r.digitByDigit(text); };
  return lang::readTelephone(c, s, parts, rules);
}

// ---- Years and dates ----

namespace {

// Date pieces by entry.
enum { kDay, kWeekday, kMonth, kName, kYear, kPreposition, kYearWord, kYear1, kYear2, kName2, kFurther, kDateEntries };

constexpr const char* kIn = "\xE2";                                               // в
constexpr const char* kTowards = "\xEA";                                          // к
constexpr const char* kFrom = "\xF1";                                             // с
constexpr const char* kOfYear = "\xE3\xEE\xE4\xE0";                               // года
constexpr const char* kInYear = "\xE3\xEE\xE4\xF3";                               // году
constexpr const char* kYearShort[] = {"\xE3.", "\xE3", "\xE3\xE3", "\xE3\xE3."};  // г. г гг гг.

std::string fourDigits(const std::string& year) {
  if (year.size() >= 4) return year.substr(year.size() - 4);
  if (year.size() == 2) return (year[0] < '5' ? "20" : "19") + year;
  return std::string(4 - year.size(), '0') + year;
}

struct DateReader : Reader {
  void sayYear_rur(const std::string& digits, int type) {
    lang::YearRules rules{41,
                          type == 2   ? "P#NU#CHIFFORDI#"
                          : type == 3 ? "P#NU#CHIFFORDIALL#"
                          : type == 4 ? "P#NU#CHIFFORDIABL#"
                                      : "P#NU#CHIFFORDIGEN#",
                          41};
    rules.roundKey = "P#DA#YEARB#";
    // A round year without its own key is a cardinal: the ordinal of "00" means nothing.
    rules.roundOnlyByItsKey = true;
    rules.centuryZero = true;
    const lang::KeySayer sayer = [this](const std::string& key, std::uint8_t nature) { return say(key, nature); };
    if (!lang::sayYearByCentury(lang::yearFour(digits), rules, sayer)) sayNumtoPho_rur(digits, 0, 0);
    lang::sayEraMark(type, sayer);
  }

  void sayYearRange_rur(const std::string& first, std::string second, int type) {
    // The first year as four digits: a two-digit one takes its century, as the second one does.
    const std::string reference = fourDigits(first);
    if (second.size() == 2) second = reference.substr(0, 2) + second;
    sayYear_rur(reference, type == 2 ? 2 : 1);
    say("P#DA#HYPHENYEAR");
    sayYear_rur(second, type == 3 ? 1 : 2);
  }

  // The order string's parts: 0 the day, 1 the weekday, 2 the end day of a range, 3 the further name,
  // 4 and 5 the month or day names, so that a name after the day is read after it.
  void dateItems(const char* order, const Piece* e, const Piece& day2) {
    for (const char* o = order; *o; ++o) {
      if (*o == '0' && e[kDay].present) {
        char dd[3];
        format2Digits(e[kDay].text.c_str(), dd);
        say(std::string("P#DA#DAY#") + dd, 41);
      } else if (*o == '2' && day2.present) {
        char dd[3];
        format2Digits(day2.text.c_str(), dd);
        say("P#DA#HYPHENDAY");
        say(std::string("P#DA#DAY#") + dd, 41);
      } else if (*o == '1' && e[kWeekday].present) {
        say("P#DA#" + e[kWeekday].text, 41);
      } else if (*o >= '3' && *o <= '5') {
        const Piece& name = e[*o == '3' ? kFurther : *o == '4' ? kName : kName2];
        if (name.present) say("P#DA#" + name.text);
      }
    }
  }
};

bool after(const Piece& x, const Piece& y) { return x.present && y.present && x.start >= y.start; }

}  // namespace

namespace {

// A date of a day and a month number and perhaps a year, the year an ordinal in the nominative.
void sayDate_default_rur(DateReader& r, const std::string& day, const std::string& month, const Piece& year) {
  lang::NumericDateRules rules;
  rules.keys.filler = rules.keys.linkNature = 0;
  rules.keys.monthNature = 41;
  rules.year = [&] {
    if (year.present) r.sayYear_rur(fourDigits(year.text), 0);
  };
  lang::sayNumericDate(r.c, r.s, day, month, rules);
}

}  // namespace

int sayDate_rur(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi) return 1;
  DateReader r{{c, s, wi}};
  Piece e[kDateEntries];
  for (int k = 0; k < kDateEntries; ++k) e[k] = piece(c, wi, k);
  if (!wi->match && e[kDay].present) {
    // Without recorded pieces: day, month and year in digits.
    const auto runs = lang::numericDateRuns(e[kDay].text, wi->first);
    const int order[3] = {kDay, kMonth, kYear};
    for (int k = 0; k < 3; ++k) e[order[k]] = Piece{runs[k].present, runs[k].text, runs[k].start};
  }
  for (int k : {kWeekday, kName, kPreposition, kYearWord, kName2, kFurther}) e[k].text = lowered(c, e[k].text);
  for (int k : {kDay, kMonth, kYear, kYear1, kYear2}) e[k].text = digitsOnly(c, e[k].text);
  // The ends of a day range and of a month range.
  Piece day2 = e[kDay].present ? secondPiece(c, wi, kDay) : Piece{};
  Piece month2 = e[kMonth].present ? secondPiece(c, wi, kMonth) : Piece{};
  day2.text = digitsOnly(c, day2.text);
  month2.text = digitsOnly(c, month2.text);
  if (lang::offCalendar(wi, {e[kDay].text, day2.text}, {e[kMonth].text, month2.text})) return sayTokenNumbers(s, c, wi);
  const Piece &day = e[kDay], &weekday = e[kWeekday], &month = e[kMonth], &name = e[kName], &name2 = e[kName2],
              &year = e[kYear], &prep = e[kPreposition], &word = e[kYearWord];
  const bool range = e[kYear1].present && e[kYear2].present;
  const bool names = name.present || name2.present || e[kFurther].present;
  auto isWord = [](const Piece& p, const char* text) { return p.present && BBANSI_stricmp(p.text.c_str(), text) == 0; };

  if (prep.present) r.say("P#DA#" + prep.text);
  char dd[3] = {0}, mm[3] = {0};
  format2Digits(day.text.c_str(), dd);
  format2DigitsRoman(month.text.c_str(), mm);
  bool yearSaid = false;
  if (day.present && month.present && !weekday.present && !names && !range && !day2.present) {
    sayDate_default_rur(r, dd, mm, year);
    yearSaid = year.present;
  } else {
    enum { kPath1 = 1, kPath2, kPath3 };
    auto testY = [&] { return after(name, day) || after(name2, day) || after(day, year) ? kPath1 : kPath2; };
    auto testX = [&] { return after(month, day) ? kPath1 : testY(); };
    auto withoutWeekday = [&] {
      if (!names && !range && !day2.present && day.present) return after(day, year) ? testX() : kPath3;
      if (after(month, day)) return kPath1;
      if (after(name, day) || after(name2, day)) return month.present ? testX() : testY();
      if (after(day, year)) return month.present ? testX() : testY();
      return kPath3;
    };
    int path;
    if (weekday.present && after(weekday, month)) {
      path = testX();
    } else if (weekday.present && (after(weekday, name) || after(weekday, name2))) {
      path = month.present ? testX() : testY();
    } else {
      path = withoutWeekday();
    }
    if (path == kPath1) {
      r.dateItems("13", e, day2);
      if (day.present && day2.present && month2.present) {
        // Each day of the range with its own month.
        char end[3] = {0}, endMonth[3] = {0};
        format2Digits(day2.text.c_str(), end);
        format2DigitsRoman(month2.text.c_str(), endMonth);
        if (!prep.present) r.say(std::string("P#DA#") + kFrom);
        r.say(std::string("P#NU#CHIFFORDIGEN#") + dd, 41);
        r.say("P#DA#2NDEXTRA");
        r.say(std::string("P#DA#MONTH#") + mm, 41);
        r.say("P#DA#HYPHENDAY");
        r.say(std::string("P#DA#DAY#") + end, 41);
        r.say("P#DA#2NDEXTRA");
        r.say(std::string("P#DA#MONTH#") + endMonth, 41);
      } else if (day.present && day2.present) {
        // From the first day to the end day.
        char end[3] = {0};
        format2Digits(day2.text.c_str(), end);
        if (!prep.present) r.say(std::string("P#DA#") + kFrom);
        r.say(std::string("P#NU#CHIFFORDIGEN#") + dd, 41);
        r.say("P#DA#HYPHENDAY");
        r.say(std::string("P#DA#DAY#") + end, 41);
      } else if (day.present) {
        r.say((prep.present ? "P#NU#CHIFFORDIGEN#" : "P#DA#DAY#") + std::string(dd), 41);
      }
      if (!(day.present && day2.present && month2.present)) {
        if ((day.present || weekday.present) && (month.present || name.present || name2.present))
          r.say("P#DA#2NDEXTRA");
        if (month.present && !month2.present) r.say(std::string("P#DA#MONTH#") + mm, 41);
      }
      r.dateItems("45", e, day2);
    } else {
      r.dateItems(path == kPath2 ? "4102" : "1042", e, day2);
    }
    // The year's case from the preposition and the year word.
    const bool onlyYear = !day.present && !month.present && !weekday.present && !names;
    int type = 0;
    if (!prep.present) {
      type = onlyYear && !isWord(word, kOfYear) ? 2 : 0;
    } else if (isWord(prep, kIn) && word.present && onlyYear) {
      type = 3;
    } else if (isWord(prep, kTowards) && word.present && onlyYear) {
      type = 4;
    }
    if (year.present) {
      r.sayYear_rur(year.text, type);
      yearSaid = true;
    } else if (range && !month2.present) {
      r.sayYearRange_rur(e[kYear1].text, e[kYear2].text, prep.present ? type : isWord(word, kOfYear) ? 3 : 2);
      yearSaid = true;
    }
  }
  // The year word.
  const bool alone = !day.present && !month.present && !weekday.present && !names;
  bool shortWord = false;
  for (const char* w : kYearShort) shortWord = shortWord || isWord(word, w);
  const bool g = isWord(word, kYearShort[0]) || isWord(word, kYearShort[1]);
  if (!word.present) {
    if (yearSaid) r.say("P#DA#FOLLWORD");
  } else if (g && day.present && (month.present || name.present || name2.present)) {
    r.say("P#DA#FOLLWORD");
  } else if (alone && isWord(prep, kIn) && (shortWord || isWord(word, kInYear))) {
    r.say("P#DA#" + word.text + "all");
  } else if (alone && isWord(prep, kTowards) && (shortWord || isWord(word, kInYear))) {
    r.say("P#DA#" + word.text + "abl");
  } else if (alone && isWord(prep, kFrom) && (shortWord || isWord(word, kOfYear))) {
    r.say("P#DA#" + word.text + "gen");
  } else if (g && ((alone && prep.present) || name.present || name2.present)) {
    r.say("P#DA#FOLLWORD");
  } else {
    r.say("P#DA#" + word.text);
  }
  return 0;
}

}  // namespace speech
