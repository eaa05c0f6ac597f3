// The Portuguese readers of numbers, money, fractions, years, times and telephone numbers; the second
// Portuguese module (0x4456) reads some scale words and hours its own way.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/support/BBANSI.h"
#include "lang/common/DatePieces.h"
#include "lang/common/DateReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/Piece.h"
#include "lang/common/ReaderSlots.h"
#include "lang/common/SayKey.h"
#include "lang/common/TimeReader.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_poe/nlpe_poe.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

constexpr std::uint8_t kNumber = SAYS_NATURE_NUMBER;
constexpr std::uint8_t kSeparator = 39;

// Number words unless asked otherwise.
bool say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature = kNumber) {
  return lang::say(c, s, key, nature);
}
bool sayEither(NLPE_Context* c, DLSTTS* s, const std::string& a, const std::string& b, std::uint8_t nature = kNumber) {
  return lang::sayFirst(c, s, {a, b}, nature);
}
void coma(NLPE_Context* c, DLSTTS* s) { say(c, s, "P#CU#COMA", kSeparator); }

bool variantB(const NLPE_Context* c) { return c->languageId == 0x4456; }

using lang::digitsOnly;

std::string translated(const NLPE_Context* c, const char* text) { return lang::caseMapped(c, text ? text : ""); }
// A null text is in no list.
bool oneOf(const char* t, std::initializer_list<const char*> values) { return t && lang::among(t, values); }

using Reversed = SpsReversed;

// Whether the entry's character list (from its second character) holds the character.
int listHas(NLPE_Context* c, const char* key, char ch) {
  std::uint8_t nature = 0;
  std::uint16_t* codes = nullptr;
  std::uint8_t* raw = nullptr;
  if (getCodedTransFromDicoOrRules(c->workArena, c, key, &nature, &codes, &raw) <= 0 || !raw) return -1;
  const auto* text = reinterpret_cast<const char*>(raw);
  // text[0] is tested before text + 1 is read, and a zero character is refused because strchr
  // would find the terminator.
  const int has = text[0] && ch && std::strchr(text + 1, ch) ? 1 : 0;
  X_FIFO_free(c->workArena, raw);
  X_Safe_free(raw);
  return has;
}

}  // namespace

char getGenderPOE(const char* t) {
  const std::size_t n = t ? std::strlen(t) : 0;
  if (n == 0) return 'm';
  if (t[0] == '\xA3') return 'f';
  // These words end like feminine nouns or could be mistaken for them, so they must be caught
  // before the ending tests: "para" gives 'm' while "libra" gives 'f'.
  if (oneOf(t, {"apenas", "contra", "da",    "das", "do",   "embora", "encontra", "enda", "mas",     "na",  "n\xE3o",
                "nas",    "numa",   "numas", "ora", "para", "pela",   "pelas",    "pra",  "todavia", "haja"}))
    return 'm';
  const char last = t[n - 1];
  if (n > 1 && (last == 'a' || last == '\xE3')) return 'f';
  if (n > 2 && last == 's' && (t[n - 2] == 'a' || t[n - 2] == '\xE3')) return 'f';
  if (n > 4 && std::strcmp(t + n - 4, "triz") == 0) return 'f';
  if (oneOf(t, {"mulher", "mulheres", "colher", "colheres", "pole", "poles"})) return 'f';
  return 'm';
}

// Reads up to twelve digits in groups of three, place 0 being the units, and relies on places
// beyond the number reading as '0'. Mode 0 is cardinal and other modes are ordinal; gender 'f'
// picks feminine hundreds in the two lower groups. For 2345 it says the two, the thousand word,
// the three hundred, then 45. Zero or an empty text says nothing and returns 0, so callers say
// zeros themselves.
int sayNumtoPho_poe(NLPE_Context* c, DLSTTS* s, const char* digitText, char gender, int mode) {
  if (!c || !s || !digitText) return 0;
  const char* start = digitText;
  while (*start == '0') ++start;
  if (!*start) return 0;
  const Reversed r{start};
  const bool b = variantB(c);
  const bool ordinal = mode != 0;

  // Billions.
  char h = r.at(11);
  std::int64_t t = r.value(10, 9);
  if (h != '0' || t != 0) {
    if (h != '0') {
      say(c, s, std::string("P#NU#HUNDRED#") + h);
      say(c, s, (b ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#") + r.tu(9));
    } else if (t == 1) {
      // A lone billion goes straight to its scale word, except in the second module, which says a
      // word for the one when the number is cardinal.
      if (b && !ordinal) say(c, s, "P#NU#BILLIONS1");
    } else {
      say(c, s, "P#NU#CHIFF2PL#" + r.tu(9));
    }
    if (ordinal && r.value(8, 0) == 0) {
      // say() reports whether the entry was spoken, so mode 2 tries its own entry first and falls
      // back to the shared ordinal.
      if (mode != 2 || !say(c, s, "P#NU#BILLIONORDI")) say(c, s, "P#NU#BILLORDI#BILLION");
    } else {
      // Millions below select a special scale word: 2500000000 has 2 in the billions and 500 in
      // the millions and tries BILLIONP. When that entry is lacking, or no millions follow, the
      // general one is said.
      const bool millions = r.value(8, 6) != 0;
      bool found = false;
      if (t == 1 && millions) {
        if (b && h != '0') found = say(c, s, "P#NU#BILLIONP");
        if (!found) found = say(c, s, "P#NU#BILLIONS");
      } else if (t > 1 && millions) {
        found = say(c, s, "P#NU#BILLIONP");
      }
      if (!found) say(c, s, b && t > 1 ? "P#NU#BILLION#BILLIONS" : "P#NU#BILLION#BILLION");
    }
  }
  // The lower groups need this to know whether something was said before them, which decides
  // pauses and linked forms.
  const bool billions = r.value(11, 9) != 0;

  // Millions.
  h = r.at(8);
  t = r.value(7, 6);
  if (h != '0' || t != 0) {
    if (h != '0') {
      // A round hundred of millions closing a number with billions, such as 1300000000, is set off
      // by a pause.
      if (r.value(7, 0) == 0 && billions) coma(c, s);
      // Exactly one hundred has a word of its own, tried before the ordinary hundred.
      if (h == '1' && t == 0) {
        sayEither(c, s, "P#NU#HUNDRED#ONE", "P#NU#HUNDRED#1");
      } else {
        say(c, s, std::string("P#NU#HUNDRED#") + h);
      }
      say(c, s, "P#NU#CHIFF2PS#" + r.tu(6));
    } else {
      // The linked form is for a round or single-digit count that ends the number: in 1020000000
      // place 6 is 0, so PS is used, while 1023000000 takes PL.
      const bool ps = billions && r.value(5, 0) == 0 && (r.at(7) == '0' || r.at(6) == '0');
      say(c, s, (ps ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#") + r.tu(6));
    }
    if (ordinal && r.value(5, 0) == 0) {
      if (mode != 2 || !say(c, s, "P#NU#MILLIONORDI")) say(c, s, "P#NU#BILLORDI#MILLION");
    } else {
      // One million takes the singular and 2 to 99 in the last two digits the plural. After a
      // hundred with 00 or 01 nothing has been found yet, and the plural is the fallback.
      bool found = false;
      if (t == 1 && h == '0') {
        found = say(c, s, "P#NU#MILLIONS");
      } else if (t > 1) {
        found = say(c, s, "P#NU#MILLIONP");
      }
      if (!found) say(c, s, h != '0' ? "P#NU#MILLIONP" : "P#NU#BILLION#MILLION");
    }
  }
  const bool aboveThousands = r.value(11, 6) != 0;

  // Thousands.
  h = r.at(5);
  t = r.value(4, 3);
  if (h != '0' || t != 0) {
    bool hundred = false;
    // Set for exactly one hundred thousand, where nothing stands between the hundred and the scale
    // word.
    bool scaleOnly = false;
    if (h != '0') {
      // In 1200000 the two hundred thousand ends the number after a million, so a pause goes
      // before it.
      if (r.value(4, 0) == 0 && aboveThousands) coma(c, s);
      if (h == '1' && t == 0) {
        sayEither(c, s, "P#NU#HUNDRED#ONE", "P#NU#HUNDRED#1");
        scaleOnly = true;
      } else if (gender == 'f' && h > '1') {
        sayEither(c, s, std::string("P#NU#HUNDREDF#") + h, std::string("P#NU#HUNDRED#") + h);
      } else {
        say(c, s, std::string("P#NU#HUNDRED#") + h);
      }
      hundred = true;
    }
    if (!scaleOnly) {
      // Ordinal thousands have entries of their own for two, three and four; higher counts use the
      // general ordinal form.
      if (t > 1 && ordinal) {
        if (t == 2) {
          say(c, s, "P#NU#THDTH#TWO");
        } else if (t == 3) {
          say(c, s, "P#NU#THDTH#THREE");
        } else if (t == 4) {
          say(c, s, "P#NU#THDTH#FOUR");
        } else {
          say(c, s, "P#NU#CHIFF2P#" + r.tu(3));
        }
      } else if (t > 1) {
        // A spoken hundred always links what follows it. Without one, the count links when it ends
        // the number and has a zero digit, as the 20 in 2020000.
        const bool ps = hundred || (r.value(2, 0) == 0 && aboveThousands && (r.at(3) == '0' || r.at(4) == '0'));
        say(c, s, (ps ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#") + r.tu(3));
      } else if (t == 1) {
        if (r.value(2, 0) == 0 && r.at(4) == '0' && r.at(5) == '0' && aboveThousands) coma(c, s);
        if (h != '0') say(c, s, "P#NU#THOUSANDS1");
      }
    }
    if (r.value(2, 0) != 0) {
      say(c, s, ordinal ? "P#NU#BILLORDI#THOUSAND" : "P#NU#BILLION#THOUSAND");
    } else if (mode == 2) {
      sayEither(c, s, "P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND");
    } else {
      say(c, s, ordinal ? "P#NU#BILLORDI#THOUSAND" : "P#NU#BILLION#THOUSAND");
    }
  }

  // Hundreds and the last two digits.
  h = r.at(2);
  t = r.value(1, 0);
  // Decides between the plain and the paused reading of the hundreds below.
  const bool above = r.value(11, 3) != 0;
  if (h != '0') {
    if (ordinal) {
      creatHunOrdi(c->layerArena, c, s, mode, h);
    } else if (!above || t > 0) {
      if (gender == 'f' && h > '1') {
        sayEither(c, s, std::string("P#NU#HUNDREDF#") + h, std::string("P#NU#HUNDRED#") + h);
      } else if (h == '1' && !above && t == 0) {
        say(c, s, "P#NU#HUNDRED#ONE");
        return 1;
      } else {
        say(c, s, std::string("P#NU#HUNDRED#") + h);
      }
    } else {
      // A round hundred after thousands or more, such as the 200 of 1200, is set off by a pause
      // and ends the number.
      coma(c, s);
      if (gender == 'f') {
        say(c, s, std::string("P#NU#HUNDREDF#") + h);
      } else {
        say(c, s, h == '1' ? std::string("P#NU#HUNDRED#ONE") : std::string("P#NU#HUNDRED#") + h);
      }
      return 1;
    }
  }
  if (t > 0) {
    const std::string two = r.tu(0);
    // subNumOrd gets the first chance at the last two digits; a positive result means they are
    // already said.
    if (subNumOrd(c->layerArena, c, s, mode, two.c_str()) > 0) return 1;
    if (ordinal) {
      say(c, s, "P#NU#CHIFFORDI#" + two);
      return 1;
    }
    // 45 alone takes PL and the 45 of 345 takes PS, unless the gender character is in the voice's
    // list, which brings PL back.
    const bool higher = r.value(11, 2) != 0;
    const char* prefix = higher ? "P#NU#CHIFF2PS#" : "P#NU#CHIFF2PL#";
    if (listHas(c, "P#NATVOY#STRUCT", gender) == 1) prefix = "P#NU#CHIFF2PL#";
    say(c, s, prefix + two);
  }
  return 1;
}

namespace {

constexpr auto modeOf = spsOrdinalMode;

// For a count of one the key with "sing" is tried first and the plain key serves when that entry
// is lacking.
void saySingular(NLPE_Context* c, DLSTTS* s, const std::string& key, bool one) {
  if (one) {
    sayEither(c, s, key + "sing", key, 0);
  } else {
    say(c, s, key, 0);
  }
}

// The listed codes go into the key exactly as written, where others are case-mapped first. For
// cents the exception covers DM alone.
std::string currencyName(const NLPE_Context* c, const char* currency, bool cents) {
  if (cents ? oneOf(currency, {"DM"}) : oneOf(currency, {"DM", "L", "S", "W"})) return currency;
  return translated(c, currency);
}

// Null when no token is current or the current one is the last.
const char* followingText(DLSTTS* s) {
  const NLPE_WordIn* t = s->wordInCurrent;
  return t && t != s->wordInHeader && t->next ? t->next->text : nullptr;
}

}  // namespace

namespace {

// The words after an amount's decimals: the multiplier, "de" and the currency, or the cents' word.
void MoneyDecimalPart_poe(NLPE_Context* c, DLSTTS* s, const char* currency, const char* multiplier,
                          const std::string& read) {
  // With a multiplier the order is multiplier, "de", currency, after the whole decimal figure.
  // Without one the decimals are cents, singular when their value is 1, as in "01".
  if (multiplier) {
    say(c, s, std::string("P#CU#") + multiplier, 0);
    say(c, s, "P#CU#de", 0);
    say(c, s, "P#CU#" + currencyName(c, currency, false), 0);
  } else {
    saySingular(c, s, "P#CU#" + currencyName(c, currency, true) + "#C", std::atoll(read.c_str()) == 1);
  }
}

}  // namespace

// Says the integer, then what belongs directly to it, then the decimals and what had to wait for
// them. Currency follows the integer unless a multiplier with non-zero decimals pushes it to the
// end; a unit waits whenever there are decimals. Returns 1 except on a null context or state.
int sayNum_poe(NLPE_Context* c, DLSTTS* s, const char* integerText, const char* decimalText, const char* suffix,
               const char* currencyText, const char* unitText, const char* multiplierText, char separator) {
  if (!c || !s) return 0;
  const std::string integer = digitsOnly(c, integerText);
  const std::string decimals = digitsOnly(c, decimalText);
  const char* currency = currencyText;
  const char* unit = unitText && unitText[0] ? unitText : nullptr;
  const char* multiplier = multiplierText && multiplierText[0] ? multiplierText : nullptr;
  // These marks are said before the figure, unlike a currency, which follows it.
  if (oneOf(currency, {"#", "N.", "n.", "Nn.", "nn."})) {
    say(c, s, std::string("P#CU#") + currency, 0);
    currency = "";
  }
  const int mode = modeOf(suffix);
  const char* next = followingText(s);
  // Agreement is with the first thing said after the number: multiplier, then currency, then the
  // next token. An underscore stands for none of them.
  char gender = '_';
  if (multiplier) {
    gender = getGenderPOE(multiplier);
  } else if (currency) {
    gender = getGenderPOE(currency);
  } else if (next) {
    gender = getGenderPOE(next);
  }
  std::size_t zeros = 0;
  // sayNumtoPho_poe skips leading zeros, so they are spelled here: "007" gives zero, zero, seven,
  // and "0" gives one zero and an empty rest.
  while (zeros + 1 <= integer.size() && integer[zeros] == '0') {
    saySpellLetter(s, c, '0', false);
    ++zeros;
  }
  sayNumtoPho_poe(c, s, integer.c_str() + zeros, gender, mode);
  const Reversed r{integer};
  const bool hasDecimals = !decimals.empty();
  const std::int64_t decimalValue = hasDecimals ? std::atoll(decimals.c_str()) : 0;
  const bool one = !integer.empty() && std::atoll(integer.c_str()) == 1;
  if (currency && !(multiplier && decimalValue != 0)) {
    // "de" comes between whole millions or billions and the currency: 2000000 gets it and 2500000
    // does not.
    const bool round = (r.value(5, 0) == 0 && r.value(8, 6) != 0) || (r.value(8, 0) == 0 && r.value(11, 9) != 0);
    if (decimalValue == 0 && (multiplier || round)) {
      if (multiplier) say(c, s, std::string("P#CU#") + multiplier, 0);
      say(c, s, "P#CU#de", 0);
    }
    saySingular(c, s, "P#CU#" + currencyName(c, currency, false), one && !multiplier);
  }
  // With decimals the unit is held back and said after them at the end.
  if (unit && !currency && !hasDecimals) saySingular(c, s, std::string("P#CU#") + unit, one);
  if (!hasDecimals) return 1;
  // A zero decimal part adds nothing to an amount, whose words were all said above.
  if (currency && decimalValue == 0) return 1;
  std::string read = decimals;
  lang::sayDecimalSign(currency && !multiplier, !integer.empty(), separator, read, {kSeparator, kSeparator, true},
                       lang::sayerOf(c, s));
  std::size_t skipped = 0;
  // "05" must be heard as zero five, so its zeros are spelled before the rest is read.
  while (skipped + 1 <= read.size() && read[skipped] == '0') {
    saySpellLetter(s, c, '0', false);
    ++skipped;
  }
  const std::string rest = read.substr(skipped);
  // Up to three decimals are read as a number and longer runs digit by digit, counted with their
  // zeros: "25" is a number, "1415" is one, four, one, five.
  if (read.size() < 4) {
    // The next word's first character is passed in the gender's place, where listHas looks it up
    // to choose the form of the last two digits.
    sayNumtoPho_poe(c, s, rest.c_str(), next ? next[0] : '_', 0);
  } else {
    for (char d : rest) spsSayDigit(c, s, d);
  }
  if (currency) {
    MoneyDecimalPart_poe(c, s, currency, multiplier, read);
  } else if (unit) {
    say(c, s, std::string("P#CU#") + unit, 0);
  }
  return 1;
}

int sayNumber_poe(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_poe(s, c, wi, sayNum_poe); }

// Cuts the token into pieces and leaves the wording to the given amount reader, so the second
// module can reuse the parsing. Returns 1 for unusable input and 0 after reading.
int sayNumberWith_poe(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, PoeNumberReader number) {
  if (!s || !c || !wi || !wi->text) return 1;
  const auto at = [&](int entry) { return lang::pieceAt(c, wi, entry, false, lang::Unmatched::WholeChunk); };
  const lang::Piece integer = at(0), decimals = at(2), suffix = at(4), currency = at(6), unit = at(8),
                    multiplier = at(10);
  // The minus is said when a currency or unit is present; a bare number gets none from here.
  if (lang::minusBeforeFigure(wi->text) && (currency.present || unit.present)) say(c, s, "P#CU#MINUS", 0);
  number(c, s, integer.c_str(), decimals.c_str(), suffix.c_str(), currency.c_str(), unit.c_str(), multiplier.c_str(),
         lang::decimalSeparator(wi, decimals));
  return 0;
}

namespace {

// The denominator in the fraction's form, the plain ordinal when the voice lacks it; up to a tenth under
// a numerator of one it is singular.
void FractionDenumerator_poe(NLPE_Context* c, DLSTTS* s, const std::string& denominator, bool numeratorOne) {
  // Comparing the current word with this mark later shows whether the denominator added a word.
  NLPE_Word* mark = s->wordCurrent;
  if (numeratorOne && std::atoll(denominator.c_str()) <= 10) {
    sayNumtoPho_poe(c, s, denominator.c_str(), '_', 5);
    // The singular: cut from the denominator's own word, never the numerator's.
    if (s->wordCurrent != mark) {
      std::uint16_t* t = s->wordCurrent->transcription;
      std::size_t n = 0;
      while (t && t[n]) ++n;
      // Removes the last code before the terminator; an empty transcription is left alone.
      if (n) t[n - 1] = 0;
    }
    return;
  }
  sayNumtoPho_poe(c, s, denominator.c_str(), '_', 5);
  // Mode 5 added no word, so the denominator is read as an ordinary ordinal instead.
  if (s->wordCurrent == mark) sayNumtoPho_poe(c, s, denominator.c_str(), '_', 1);
}

}  // namespace

// A recorded entry for the whole fraction, such as "P#FR#1/2", replaces the reading in two parts.
// Without digits on both sides nothing is said, and 0 is still returned.
int sayFraction_poe(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi || !wi->text) return 1;
  const lang::FractionPieces f = lang::fractionPieces(c, wi, 0, 2, lang::Unmatched::WholeText);
  const std::string numerator = digitsOnly(c, f.numerator.text), denominator = digitsOnly(c, f.denominator.text);
  if (numerator.empty() || denominator.empty()) return 0;
  const NLPE_WordIn* previous = wi->previous;
  if (previous && previous != s->wordInHeader && previous->type == 10) coma(c, s);
  if (say(c, s, "P#FR#" + numerator + "/" + denominator, 0)) return 0;
  sayNumtoPho_poe(c, s, numerator.c_str(), 0, 0);
  // The comparison is with the text "1", so "01" is not treated as a numerator of one.
  FractionDenumerator_poe(c, s, denominator, numerator == "1");
  return 0;
}

// Tries the reading by centuries and falls back to a plain cardinal when sayYearByCentury
// declines. The era mark follows either reading.
int sayYear_poe(DLSTTS* s, NLPE_Context* c, const char* year, int flags) {
  if (!s || !c || !year) return 0;
  const std::string all = digitsOnly(c, year);
  lang::YearRules rules{0, "P#NU#CHIFF2PS#", kNumber};
  rules.roundKey = "P#DA#YEARB#";
  rules.roundNature = 0;
  const lang::KeySayer sayer = lang::sayerOf(c, s);
  if (!lang::sayYearByCentury(lang::yearFour(all), rules, sayer)) sayNumtoPho_poe(c, s, all.c_str(), '_', 0);
  lang::sayEraMark(flags, sayer);
  return 1;
}

namespace {

using DatePart = lang::Piece;

DatePart datePart(NLPE_Context* c, NLPE_WordIn* wi, int entry) {
  return lang::pieceAt(c, wi, entry, false, lang::Unmatched::WholeChunk);
}

// Compares positions in the text; a missing part is never after anything.
bool after(const DatePart& a, const DatePart& b) { return a.present && b.present && a.start >= b.start; }

std::string twoDigits(const NLPE_Context* c, const std::string& text) {
  // Room for two digits and the terminator.
  char out[3];
  format2Digits(digitsOnly(c, text.c_str()).c_str(), out);
  return out;
}

// A date of a day and a month number and perhaps a year.
void DateDefault_poe(DLSTTS* s, NLPE_Context* c, const std::string& day, const std::string& month,
                     const DatePart& year) {
  // Day, month and year without an opening word; the link words take the separator nature instead
  // of the number one.
  lang::NumericDateRules rules;
  rules.keys.opening = nullptr;
  rules.keys.filler = rules.keys.linkNature = kSeparator;
  rules.year = [&] {
    if (year.present) sayYear_poe(s, c, year.text.c_str(), 0);
  };
  lang::sayNumericDate(c, s, day, month, rules);
}

struct DateParts {
  DatePart day, day2, weekday, month, month2, name6, name18, name, year, range1, range2;
};

// The date words in the order of the digits: 0 the day, 1 the weekday, 2 the second day, 3 the name
// field, 4 the first name, 5 the second name.
void dateItems(NLPE_Context* c, DLSTTS* s, const char* order, const DateParts& d) {
  for (const char* o = order; *o; ++o) {
    if (*o == '0' && d.day.present) say(c, s, "P#DA#DAY#" + twoDigits(c, d.day.text));
    if (*o == '1' && d.weekday.present) say(c, s, "P#DA#" + d.weekday.text);
    if (*o == '2' && d.day2.present) {
      say(c, s, "P#DA#HYPHENDAY", 0);
      say(c, s, "P#DA#DAY#" + twoDigits(c, d.day2.text));
    }
    const DatePart* w = *o == '3' ? &d.name : *o == '4' ? &d.name6 : *o == '5' ? &d.name18 : nullptr;
    if (w && w->present && w->text.size() <= 26) say(c, s, "P#DA#" + w->text, 0);
  }
}

// A case-insensitive search in the text of layer 1, past its first byte; the word is also found
// inside longer ones.
bool chunkHas(const NLPE_Context* c, const char* word) {
  const char* chunk = c->layers && c->layers[1] ? reinterpret_cast<const char*>(c->layers[1]) + 1 : nullptr;
  return chunk && BB_stristr(chunk, word) != nullptr;
}

}  // namespace

// Settles the reading order from where the parts stood in the text, then says them. A plain day
// and month leave early through DateDefault_poe; the rest take path 1 (day before month or name),
// path 2 (name, weekday, day) or path 3 (weekday, name, day). Year and year range come last on
// each path.
int sayDate_poe(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi || !wi->match) return 1;
  // A range's second year is entry 14 alone, and its end day and month come only with a first one.
  const lang::DatePieces p = lang::datePieces(c, wi);
  DateParts d{p.day,
              p.day.present ? p.secondDay : DatePart{},
              p.weekday,
              p.month,
              p.month.present ? p.secondMonth : DatePart{},
              p.monthName,
              p.secondName,
              p.before,
              p.year,
              p.rangeFrom,
              datePart(c, wi, 14)};
  // Must come before the first word is said, because the token is then read as plain numbers
  // instead.
  if (lang::offCalendar(wi, {d.day.text, d.day2.text}, {d.month.text, d.month2.text})) return sayTokenNumbers(s, c, wi);
  for (DatePart* p : {&d.weekday, &d.name6, &d.name18, &d.name}) {
    // Converted in place, ahead of the "P#DA#" keys that are built from these texts.
    if (p->present) BB_convertZstring(c->charVectors, p->text.data());
  }
  const bool range = d.range1.present && d.range2.present;
  if (d.day.present && d.month.present && !d.weekday.present && !d.name6.present && !d.name18.present && !range &&
      !d.day2.present) {
    DateDefault_poe(s, c, twoDigits(c, d.day.text), twoDigits(c, d.month.text), d.year);
    return 0;
  }
  // For "25 December 2010" the month name starts after the day, so otherwise() asks testD, which
  // gives path 1. With the name before the day and no year ahead of the day, otherwise() gives 3.
  auto testD = [&] {
    return after(d.name6, d.day) || after(d.name18, d.day) || (!d.name18.present && after(d.day, d.year)) ? 1 : 2;
  };
  auto testC = [&] { return after(d.month, d.day) ? 1 : testD(); };
  auto otherwise = [&] {
    if (after(d.month, d.day)) return 1;
    if (after(d.name6, d.day) || after(d.name18, d.day) || after(d.day, d.year)) return testD();
    return 3;
  };
  int path;
  if (d.weekday.present && after(d.weekday, d.month)) {
    path = after(d.month, d.day) ? 1 : testD();
  } else if (d.weekday.present && (after(d.weekday, d.name6) || after(d.weekday, d.name18))) {
    path = testC();
  } else if (!d.weekday.present && !d.name6.present && !d.name18.present && !range && d.day.present &&
             !d.day2.present && !d.month.present) {
    path = after(d.day, d.year) ? testC() : 3;
  } else {
    path = otherwise();
  }
  if (path == 1) {
    dateItems(c, s, "13", d);
    // The extra word goes before the day when the text around the date contains "dia".
    if (d.day.present && chunkHas(c, "dia")) say(c, s, "P#DA#1STEXTRA", kSeparator);
    if (d.day.present && d.day2.present && d.month.present && d.month2.present) {
      // Each day of the range with its own month.
      dateItems(c, s, "0", d);
      say(c, s, "P#DA#2NDEXTRA", kSeparator);
      say(c, s, "P#DA#MONTH#" + twoDigits(c, d.month.text), 13);
      dateItems(c, s, "2", d);
      say(c, s, "P#DA#2NDEXTRA", kSeparator);
      say(c, s, "P#DA#MONTH#" + twoDigits(c, d.month2.text), 13);
    } else {
      // Two days sharing one month are said together, then the month once.
      dateItems(c, s, "02", d);
      if (d.day.present && d.month.present) say(c, s, "P#DA#2NDEXTRA", kSeparator);
      if (d.month.present && !d.month2.present) say(c, s, "P#DA#MONTH#" + twoDigits(c, d.month.text), 13);
    }
    if (d.name6.present) {
      say(c, s, "P#DA#" + d.name6.text, 0);
      if (d.year.present) say(c, s, "P#DA#3RDEXTRA", kSeparator);
    }
    if (d.name18.present) say(c, s, "P#DA#" + d.name18.text, 0);
  } else if (path == 2) {
    dateItems(c, s, "4102", d);
  } else {
    dateItems(c, s, "14", d);
    if (d.name6.present && d.year.present) say(c, s, "P#DA#3RDEXTRA", kSeparator);
    dateItems(c, s, "02", d);
  }
  if (d.year.present) sayYear_poe(s, c, d.year.text.c_str(), 0);
  // A second month rules out the year range.
  if (range && !d.month2.present) {
    sayYear_poe(s, c, d.range1.text.c_str(), 0);
    say(c, s, "P#DA#HYPHENYEAR", 0);
    sayYear_poe(s, c, d.range2.text.c_str(), 0);
  }
  return 0;
}

namespace {

std::string twoDigitTime(int v) {
  // Each digit is reduced modulo 10, so 9 gives "09" and the key has two digits.
  return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

// The end of a range written without recorded pieces: "8-10", "8:00-9:30".
void splitTime(const std::string& text, std::string* hour, std::string* minutes) {
  const std::size_t colon = text.find(':');
  *hour = text.substr(0, colon);
  // Without a colon the minutes are left untouched, so the caller's string stays empty.
  if (colon != std::string::npos) *minutes = text.substr(colon + 1);
}

void sayEndHour_poe(DLSTTS* s, NLPE_Context* c, const char* hour) {
  // The range word before an end hour of one has its own entry.
  say(c, s, std::atoi(hour) == 1 ? "P#HR#HYPHEN1" : "P#HR#HYPHEN", 0);
  say(c, s, std::string("P#TI#HOUR") + hour, 0);
}

}  // namespace

int SayTimeHour2_poe(DLSTTS* s, NLPE_Context* c, const char* hour) {
  if (!s || !c || !hour || std::atoi(hour) != 1) return 0;
  say(c, s, "P#HR#HYPHEN1", 0);
  say(c, s, std::string("P#TI#HOUR") + hour, 0);
  return 1;
}

namespace {

// The hour word (of the hour said just before), minutes and seconds; the B variant has its own word after
// hour 0.
void SayTimeSec_poe(DLSTTS* s, NLPE_Context* c, int hourWord, int mv, int sec, bool b) {
  // The entry for the hour word depends on whether the hour is 1 and whether minutes are zero.
  // 1:00:05 says HM1, minutes 00, MS0, 05 and SECONDS.
  if (sec == 0) {
    say(c, s, hourWord == 1 ? "P#HR#HM1" : b && hourWord == 0 && mv > 0 ? "P#HR#HOURS" : "P#HR#HMS0", 0);
  } else if (b && hourWord == 0) {
    say(c, s, "P#HR#HOURS", 0);
  } else if (mv == 0) {
    say(c, s, hourWord == 1 ? "P#HR#HM1" : "P#HR#HMS0", 0);
  } else {
    say(c, s, hourWord == 1 ? "P#HR#HM10" : "P#HR#HMS", 0);
  }
  // Zero minutes are spoken after a non-zero hour and skipped after hour 0.
  if (hourWord != 0 || mv != 0) say(c, s, "P#TI#MIN" + twoDigitTime(mv));
  if (mv == 0) {
    say(c, s, "P#HR#MS0", 0);
  } else if (sec > 0) {
    say(c, s, mv == 1 ? "P#HR#MS1" : "P#HR#MS", 0);
  } else {
    say(c, s, mv == 1 ? "P#HR#MINUTE" : "P#HR#MINUTES", 0);
  }
  say(c, s, "P#NU#CHIFF2PL#" + twoDigitTime(sec));
  if (sec >= 1) say(c, s, sec == 1 ? "P#HR#SECOND" : "P#HR#SECONDS", 0);
}

// The hour word and the minutes of a time without seconds.
void SayTimeMin_poe(DLSTTS* s, NLPE_Context* c, int hourWord, int mv, bool b) {
  // Hour 0 in the second module comes first, since it overrides the choice by minutes.
  if (b && hourWord == 0) {
    say(c, s, "P#HR#HOURS", 0);
  } else if (hourWord == 1) {
    say(c, s, mv == 0 ? "P#HR#HM10" : "P#HR#HM1", 0);
  } else {
    say(c, s, mv == 0 ? "P#HR#HM0" : "P#HR#HM", 0);
  }
  say(c, s, "P#TI#MIN" + twoDigitTime(mv));
  // The figure is said even for 00, but the minute word starts from one: 10:30 gives HM, 30,
  // MINUTES.
  if (mv >= 1) say(c, s, mv == 1 ? "P#HR#MINUTE" : "P#HR#MINUTES", 0);
}

// The morning and afternoon marks, the afternoon's part of the day judged by the end hour when the time
// asks (endHour, else -1); a time of hours alone without marks closes with the hour word.
void SayTimeAfter_poe(DLSTTS* s, NLPE_Context* c, bool morning, bool afternoon, bool minutesOrSeconds, int hour,
                      int endHour) {
  if (morning || afternoon) {
    say(c, s, lang::dayPartKey(morning, afternoon, hour, endHour), 0);
  } else if (!minutesOrSeconds) {
    say(c, s, "P#HR#HM0", 0);
  }
}

}  // namespace

// Collects hour, minutes, seconds and marks from the recorded pieces, or splits the raw text when
// there is no match, then says the start, the end of a range and the day part. The end hour goes
// through the given reader, which is how the two modules differ here.
int sayTimeItem_poe(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi, PoeEndHourReader endHour) {
  if (!s || !c || !wi || !wi->text) return 1;
  char* parts[7] = {};
  // Entry numbers are even, so piece k comes from entry 2k. The pieces are held until the spsFree
  // calls at the end, so no return may be added in between.
  for (int k = 0; k < 7; ++k) parts[k] = spsPiece(c, wi, 2 * k);
  char* endParts[2] = {spsSecondPiece(c, wi, 0), spsSecondPiece(c, wi, 2)};
  std::string hourText, minuteText, endHourText, endMinuteText;
  bool secondsEnd = false;
  if (!wi->match) {
    const std::string text = wi->text;
    const std::size_t hyphen = text.find('-');
    splitTime(text.substr(0, hyphen), &hourText, &minuteText);
    if (hyphen != std::string::npos) splitTime(text.substr(hyphen + 1), &endHourText, &endMinuteText);
  } else {
    hourText = parts[0] ? parts[0] : "";
    minuteText = parts[1] ? parts[1] : "";
    endHourText = endParts[0] ? endParts[0] : "";
    endMinuteText = endParts[1] ? endParts[1] : "";
    // Minutes or seconds first matched after the end hour are the end's ("10-12:30").
    if (!endHourText.empty()) {
      // Positions decide the owner: minutes or seconds starting beyond the end hour cannot belong
      // to the first hour.
      const std::int32_t endStart = wi->match->secondStart[0];
      if (!minuteText.empty() && endMinuteText.empty() && wi->match->start[2] > endStart)
        std::swap(minuteText, endMinuteText);
      secondsEnd = parts[2] != nullptr && wi->match->start[4] > endStart;
    }
  }
  const bool seconds = parts[2] != nullptr;
  const bool minutes = !minuteText.empty() || !endMinuteText.empty();
  const bool ranged = !endHourText.empty();
  const bool word = parts[3] != nullptr, morning = parts[4] != nullptr, afternoon = parts[5] != nullptr;
  const bool endJudged = parts[6] != nullptr;
  const int h = std::atoi(hourText.c_str()), m = std::atoi(minuteText.c_str());
  const int endH = std::atoi(endHourText.c_str()), endM = std::atoi(endMinuteText.c_str());
  const int sec = seconds ? std::atoi(parts[2]) : 0;
  const bool b = variantB(c);
  // The hour and minute words agree with the numbers said just before them: the end of a range.
  const int hw = ranged ? endH : h;
  // Minutes shared by both hours are said once, after the end: 10:30-12:30 gives 10, 12, then 30
  // agreeing with 12.
  const int mw = endM > 0 ? endM : m;
  // A range whose start has minutes or seconds of its own ("10:15-12:30", "10:15-12") says them after the
  // start's hour; the end then says only its own.
  const bool startSeconds = ranged && seconds && !secondsEnd;
  const bool apart = startSeconds || (ranged && m != 0 && !(!endMinuteText.empty() && endM == m));
  const auto saySeconds = [&](int hourWord, int mv) { SayTimeSec_poe(s, c, hourWord, mv, sec, b); };
  const auto sayMinutes = [&](int hourWord, int mv) { SayTimeMin_poe(s, c, hourWord, mv, b); };
  // Stays false when the voice lacks the noon or midnight entry, and the hour is then read the
  // ordinary way.
  bool done = false;
  // Noon and midnight stand for a lone time; a range reads both its hours.
  if (m == 0 && !seconds && !ranged) {
    // Noon needs a time without marks or a further word; midnight does not ask for that.
    if (h == 12 && !morning && !afternoon && !word) {
      done = say(c, s, "P#HR#NOON", 0);
    } else if (h == 0) {
      done = say(c, s, "P#HR#MIDNIGHT", 0);
    }
  }
  if (!done) {
    say(c, s, "P#TI#HOUR" + twoDigitTime(h), 0);
    if (apart) {
      if (startSeconds) {
        saySeconds(h, m);
      } else {
        sayMinutes(h, m);
      }
    }
    if (ranged) endHour(s, c, twoDigitTime(endH).c_str());
    if (apart) {
      if (secondsEnd) {
        saySeconds(endH, endM);
      } else if (!endMinuteText.empty()) {
        sayMinutes(endH, endM);
      }
    } else if (seconds) {
      // Seconds in a range reach this point just when they belong to the end, so the end's minutes
      // go with them.
      saySeconds(hw, secondsEnd ? endM : m);
    } else if (minutes) {
      sayMinutes(hw, mw);
    }
    // An end hour of -1 tells the day-part choice that the time did not ask to be judged by its
    // end.
    SayTimeAfter_poe(s, c, morning, afternoon, minutes || seconds, h, endJudged ? endH : -1);
  }
  for (char* p : endParts) spsFree(c, p);
  for (int k = 6; k >= 0; --k) spsFree(c, parts[k]);
  return 0;
}

int sayTime_poe(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTimeItem_poe(s, c, wi, sayEndHour_poe); }

// A run of a telephone number: a pause, then digit by digit.
void sayTeleph_poe(NLPE_Context* c, DLSTTS* s, const std::string& run) {
  spsPauseWord(c, s);
  for (char d : run) spsSayDigit(c, s, d);
}

// Hands the pieces to the shared telephone reader with rules for words, pauses and digits. The
// rules capture locals by reference, so they must not outlive this call.
int sayTel_poe(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) {
  if (!s || !c || !wi || !wi->text) return 1;
  char* prefix = spsPiece(c, wi, 0);
  char* number = spsPiece(c, wi, 2);
  char* suffix = spsPiece(c, wi, 4);
  char* extension = spsPiece(c, wi, 6);
  const auto part = [](const char* text) { return text ? lang::Piece{true, text} : lang::Piece{}; };
  // A token without recorded pieces is all number.
  const lang::PhoneParts parts{wi->match ? part(prefix) : lang::Piece{}, part(wi->match ? number : prefix),
                               part(suffix), part(extension)};
  lang::PhoneRules rules;
  rules.prefixWord = rules.suffixWord = [c](const std::string& text) { return translated(c, text.c_str()); };
  rules.pause = [&] { spsPauseWord(c, s); };
  rules.group = [&](const lang::PhoneGroup& g) {
    sayTeleph_poe(c, s, g.digits);
    return true;
  };
  // The extension is reduced to its digits and read one by one, without the pause that opens a
  // number group.
  rules.extension = [&](const std::string& text) {
    for (char d : digitsOnly(c, text)) spsSayDigit(c, s, d);
  };
  lang::readTelephone(c, s, parts, rules);
  for (char* p : {extension, suffix, number, prefix}) spsFree(c, p);
  return 0;
}

int poe_says_init(NLPE_Context* c) {
  // The readers are matched to their kinds by position, so the order number, telephone, date,
  // time, fraction must be kept.
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_poe, sayTel_poe, sayDate_poe, sayTime_poe, sayFraction_poe}));
}

}  // namespace speech
