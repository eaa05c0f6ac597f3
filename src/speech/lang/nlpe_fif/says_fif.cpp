// Finnish says routines. A number written with a case ending is read in that case: the ending's
// "P#NU#DECL#" entry gives the case code, and every part of the number is built in it.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/support/BBANSI.h"
#include "lang/common/ClockReader.h"
#include "lang/common/DateReader.h"
#include "lang/common/KeyReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/NumberTokens.h"
#include "lang/common/PhoneReader.h"
#include "lang/common/ReaderSlots.h"
#include "lang/common/YearReader.h"
#include "lang/nlpe_fif/nlpe_fif.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

using namespace lang;

namespace {

constexpr int kTypeDivision = 'f';
// "päivänä" in Latin-1: the day read as an essive ordinal.
constexpr const char* kOnTheDay = "p\xE4iv\xE4n\xE4";

void digitByDigit(NLPE_Context* c, DLSTTS* s, const std::string& text) {
  for (char ch : text) {
    if (!isDigit(c, ch)) continue;
    make(c, s, ch == '0' ? std::string("P#NU#ZERO") : std::string("P#NU#CHIFF2PL#0") + ch, kNumberWord);
  }
}

// The end of a range: where the entry's sub-match matched again after the first piece; for a token whose
// pieces record none, the first run of digits after a "-" that follows the first piece.
Piece rangeEnd(NLPE_Context* c, const NLPE_WordIn* wi, const Piece& first, int entry, bool guess = true) {
  if (!first.present || !wi->text) return {};
  if (wi->match && entry >= 0 && entry < NLPE_SUBMATCH_ENTRIES && wi->match->secondStart[entry] >= 0 &&
      wi->match->secondLength[entry] > 0 && c->layers) {
    return extract(c, wi->match->secondStart[entry], wi->match->secondLength[entry]);
  }
  if (!guess) return {};
  const std::string text = wi->text;
  const std::size_t hyphen = text.find('-', static_cast<std::size_t>(std::max<std::int32_t>(first.end - wi->first, 0)));
  if (hyphen == std::string::npos) return {};
  for (const Piece& run : digitRuns(c, wi)) {
    if (run.start > wi->first + static_cast<std::int32_t>(hyphen)) return run;
  }
  return {};
}

// Alternative 1 of an entry, without the literal marker; empty without one.
std::string alternativeOf(NLPE_Context* c, const std::string& key) {
  DICTM_DICO* d = nullptr;
  const std::int32_t i = getWordFromDico(c, key.c_str(), &d);
  if (i < 0) return {};
  std::uint8_t out[256];
  std::int32_t pairs = 0, count = 0;
  const std::int32_t n = getAltTransFromDicoEx(d, i, 1, &pairs, &count, sizeof out - 1, out, nullptr);
  if (n <= 0 || count < 1) return {};
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(std::min<std::int32_t>(n, 255)));
}

bool keptCurrency(const std::string& currency) {
  for (const char* k : {"DM", "L", "S", "W", "SEK"}) {
    if (currency == k) return true;
  }
  return false;
}

}  // namespace

int caseType_fif(NLPE_Context* c, const char* ending, int fallback) {
  if (!c || !ending || !*ending) return fallback;
  std::uint8_t code = 0;
  if (!FindCasFromDico(c, ("P#NU#DECL#" + lowered(c, ending)).c_str(), &code)) return fallback;
  if (code == 'k') code = 'R';
  switch (code) {
    case '0': return 0;
    case 'N': return 'q';
    case 'O': return 'p';
    case 'R': return 'b';
    default: return code;
  }
}

int sayNumtoPho_fif(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitString, char following, int type) {
  if (!digitString || !c || !s) return 0;
  while (*digitString == '0') ++digitString;
  if (!*digitString) return 1;
  char rev[13] = {};
  sayNumRevert(digitString, rev);
  auto item = [&](const std::string& key) { return creatNumItem(arena, c, s, key.c_str(), kNumberWord); };

  const std::int64_t bh = digits(rev, 11, 11), be = digits(rev, 10, 9);
  if (bh || be) {
    if (bh) {
      item(std::string("P#NU#HUNDRED#") + rev[11]);
      item("P#NU#CHIFF2PL#" + tuOf(rev, 10, 9));
    } else if (be == 1) {
      item("P#NU#BILLIONS1");
    } else {
      item("P#NU#CHIFF2PL#" + tuOf(rev, 10, 9));
    }
    const bool rest = digits(rev, 8, 0) != 0;
    if (type == 0 || rest) {
      if (be == 1 && !bh) {
        item("P#NU#BILLIONS");
      } else if (be == 0 || !digits(rev, 8, 6) || item(be == 1 ? "P#NU#BILLIONS" : "P#NU#BILLIONP") <= 0) {
        item("P#NU#BILLION#BILLION");
      }
    } else if (type != 2 || item("P#NU#BILLIONORDI") <= 0) {
      item("P#NU#BILLORDI#BILLION");
    }
  }
  const std::int64_t mh = digits(rev, 8, 8), ml = digits(rev, 7, 6);
  if (type == 0) {
    if (mh) {
      item(std::string("P#NU#HUNDRED#") + rev[8]);
      item("P#NU#CHIFF2PL#" + tuOf(rev, 7, 6));
      item("P#NU#BILLION#MILLION");
    } else if (ml == 1) {
      item("P#NU#MILLIONS");
    } else if (ml >= 2) {
      item("P#NU#CHIFF2PL#" + tuOf(rev, 7, 6));
      item("P#NU#BILLION#MILLION");
    }
  } else if (mh || ml) {
    if (mh) creatHunOrdi(arena, c, s, type, rev[8]);
    if (ml) creatTensOrdi(arena, c, s, type, rev, 7, 6);
    creatBillOrdi(arena, c, s, type);
  }
  const std::int64_t th = digits(rev, 5, 5), to = digits(rev, 4, 3);
  if (type == 0) {
    if (th) item(std::string("P#NU#HUNDRED#") + rev[5]);
    if (to >= 2) {
      item("P#NU#CHIFF2PL#" + tuOf(rev, 4, 3));
      item("P#NU#BILLION#THOUSAND");
    } else if (to == 1 && th) {
      item("P#NU#MILLIONS1");
      item("P#NU#BILLION#THOUSAND");
    } else if (to == 1) {
      item("P#NU#THOUSANDS1");
    } else if (th) {
      item("P#NU#BILLION#THOUSAND");
    }
  } else if (th || to) {
    if (th) creatHunOrdi(arena, c, s, type, rev[5]);
    if (to) creatTensOrdi(arena, c, s, type, rev, 4, 3);
    creatThouOrdi(arena, c, s, type);
  }
  if (const std::int64_t uh = digits(rev, 2, 2)) {
    if (type == 0) {
      item(std::string("P#NU#HUNDRED#") + rev[2]);
    } else {
      creatHunOrdi(arena, c, s, type, rev[2]);
    }
  }
  if (!digits(rev, 1, 0)) return 1;
  const std::string tu = tuOf(rev, 1, 0);
  if (subNumOrd(arena, c, s, type, tu.c_str()) > 0) return 1;
  if (type != 0) {
    creatTensOrdi(arena, c, s, type, rev, 1, 0);
    return 1;
  }
  const bool open =
      contains(c->natureLists[0], following) || contains(c->natureLists[2], following) || following == '_';
  const bool longer = digits(rev, 11, 2) != 0;
  item((open || !longer ? "P#NU#CHIFF2PL#" : "P#NU#CHIFF2PS#") + tu);
  return 1;
}

namespace {

// The pieces of a number token.
struct NumberPieces {
  Piece ending, currency, currencyWord, integer, unit, decimals, decimalEnding;
};

int DecimalPart_fif(NLPE_Context* c, DLSTTS* s, const std::string& decimals, const std::string& ending) {
  std::size_t zeros = 0;
  while (zeros < decimals.size() && decimals[zeros] == '0') {
    saySpellLetter(s, c, '0', false);
    ++zeros;
  }
  if (decimals.size() < 4) {
    sayNumtoPho_fif(c->layerArena, c, s, decimals.c_str() + zeros, '_', caseType_fif(c, ending.c_str(), 0));
  } else {
    digitByDigit(c, s, decimals.substr(zeros));
  }
  return 1;
}

// The currency of an amount: in a case, the currency key with the case's ending; else "sing" first for one.
int MoneyInteger_fif(NLPE_Context* c, DLSTTS* s, const std::string& currency, const std::string& currencyWord,
                     const std::string& ending, int type, std::int64_t value) {
  const std::string name = keptCurrency(currency) ? currency : lowered(c, currency);
  if (type != 0 && !ending.empty()) {
    const std::string alternative = alternativeOf(c, "P#NU#DECL#2" + lowered(c, ending));
    if (!alternative.empty()) {
      std::string key = "P#CU#" + name + alternative.substr(1);
      if (alternative == "\xFF:a" && (currency == "\xA3" || name == "gbp" || name == "mk" || name == "fim")) key += "a";
      if (make(c, s, key, 0) > 0) return 1;
    }
  }
  return makeSingular(c, s, "P#CU#" + name, value == 1 && currencyWord.empty(), 0);
}

int MoneyDecimalPart_fif(NLPE_Context* c, DLSTTS* s, const std::string& decimals, const std::string& currency,
                         const std::string& currencyWord) {
  if (!currencyWord.empty()) {
    make(c, s, "P#CU#" + lowered(c, currencyWord), 0);
    make(c, s, "P#CU#" + (keptCurrency(currency) ? currency : lowered(c, currency)), 0);
    return 1;
  }
  const std::string name = currency == "DM" ? currency : lowered(c, currency);
  return makeSingular(c, s, "P#CU#" + name + "#C", valueOf(decimals) == 1, 0);
}

int UnitInteger_fif(NLPE_Context* c, DLSTTS* s, const std::string& unit, std::int64_t value, bool currencyWord) {
  const std::string name = unit.find('A') != std::string::npos ? unit : lowered(c, unit);
  if (value == 1 && !currencyWord) return makeSingular(c, s, "P#CU#" + name, true, 0);
  if (value == 1 && name.find(':') == std::string::npos) return make(c, s, "P#CU#" + name + "sing", 0);
  return make(c, s, "P#CU#" + name, 0);
}

// The integer part, spelled when it begins with "0", else read in the ending's case.
void NumberInteger_fif(NLPE_Context* c, DLSTTS* s, const std::string& integer, const std::string& ending,
                       char following, int type) {
  if (integer.empty()) return;
  if (integer[0] == '0') {
    for (char ch : integer) saySpellLetter(s, c, ch, false);
    return;
  }
  if (!ending.empty()) type = caseType_fif(c, ending.c_str(), type);
  sayNumtoPho_fif(c->layerArena, c, s, integer.c_str(), following, type);
}

int sayNum_fif(NLPE_Context* c, DLSTTS* s, NLPE_WordIn* wi, NumberPieces p, char following, bool division) {
  std::string currency = p.currency.text;
  sayNumberSign(c, s, p.currency);
  if (!p.currency.present) currency.clear();
  int type = 0;
  if (p.ending.present) type = caseType_fif(c, p.ending.text.c_str(), 1);
  if (division) {
    type = kTypeDivision;
    following = firstOfNext(wi);
  }
  const std::string integer = digitsOnly(c, p.integer.text);
  std::string decimals = digitsOnly(c, p.decimals.text);
  NumberInteger_fif(c, s, integer, division ? std::string() : p.ending.text, following, type);
  const std::int64_t value = valueOf(integer);
  if (p.currency.present) {
    if (decimals.empty() || valueOf(decimals) == 0) {
      return MoneyInteger_fif(c, s, currency, p.currencyWord.text, p.ending.text, type, value);
    }
    if (!integer.empty()) {
      MoneyInteger_fif(c, s, currency, p.currencyWord.text, p.ending.text, type, value);
      make(c, s, "P#CU#COMA", kSeparatorWord);
    }
    if (decimals.size() == 1) decimals += '0';
    DecimalPart_fif(c, s, decimals, p.decimalEnding.text);
    return MoneyDecimalPart_fif(c, s, decimals, currency, p.currencyWord.text);
  }
  if (decimals.empty()) {
    if (p.unit.present) UnitInteger_fif(c, s, p.unit.text, value, p.currencyWord.present);
    return 1;
  }
  // The separator is the character just before the decimals.
  char separator = 0;
  if (c->layers && c->layers[1] && p.decimals.start > 1)
    separator = reinterpret_cast<const char*>(c->layers[1])[p.decimals.start - 1];
  std::string unchanged;
  sayDecimalSign(false, false, separator, unchanged, {kNumberWord, kSeparatorWord, true}, sayerOf(c, s));
  DecimalPart_fif(c, s, decimals, p.decimalEnding.text);
  if (p.unit.present) make(c, s, "P#CU#" + lowered(c, p.unit.text), 0);
  return 1;
}

}  // namespace

int sayNumber_fif(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  NumberPieces p;
  if (wi->match) {
    p = {pieceAt(c, wi, 0), pieceAt(c, wi, 1), pieceAt(c, wi, 2), pieceAt(c, wi, 3),
         pieceAt(c, wi, 4), pieceAt(c, wi, 5), pieceAt(c, wi, 6)};
  } else {
    p.integer = {true, wi->text, wi->first, 0};
  }
  // After a division sign the number is read in the case that follows it.
  const NLPE_WordIn* previous = wi->previous != s->wordInHeader ? wi->previous : nullptr;
  const char* last = s->wordCurrent && s->wordCurrent != s->wordHeader ? s->wordCurrent->text : nullptr;
  const bool afterDivision = previous && previous->type == 7 && last &&
                             (std::strcmp(last, "P#MATH#\xF7") == 0 || std::strcmp(last, "P#MATH#/") == 0 ||
                              std::strcmp(last, "P#MATH#:") == 0);
  char following = firstOfNext(wi);
  if (following && isDigit(c, following)) following = 0;
  if (lang::minusBeforeFigure(wi->text) && (p.currency.present || p.unit.present))
    make(c, s, "P#CU#MINUS", kNumberWord);
  sayNum_fif(c, s, wi, p, afterDivision ? 'd' : following, afterDivision);
  return 0;
}

namespace {

// The denominator: in the ending's case when there is one; else an ordinal under a numerator of one, the
// fraction form otherwise, the ordinal when the voice has no fraction form.
void FractionDenumerator_fif(NLPE_Context* c, DLSTTS* s, const std::string& denominator, bool numeratorOne,
                             const std::string& ending) {
  if (!ending.empty()) {
    sayNumtoPho_fif(c->layerArena, c, s, denominator.c_str(), 0, caseType_fif(c, ending.c_str(), 5));
    return;
  }
  if (numeratorOne) {
    sayNumtoPho_fif(c->layerArena, c, s, denominator.c_str(), 0, 1);
    return;
  }
  const NLPE_Word* before = s->wordCurrent;
  sayNumtoPho_fif(c->layerArena, c, s, denominator.c_str(), 0, 5);
  if (s->wordCurrent == before) sayNumtoPho_fif(c->layerArena, c, s, denominator.c_str(), 0, 1);
}

}  // namespace

int sayFraction_fif(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  return readFractionText(c, s, token, "P#CU#COMA", kNumberWord, [&](const FractionText& f) {
    const NLPE_WordIn* wi = tokenOf(s, token);
    const std::string ending = wi->match ? pieceAt(c, wi, 2).text : "";
    sayNumtoPho_fif(c->layerArena, c, s, f.numerator.c_str(), 0, caseType_fif(c, ending.c_str(), 0));
    FractionDenumerator_fif(c, s, f.denominator, valueOf(f.numerator) == 1, ending);
  });
}

// A run of a telephone number: a pause, then digit by digit.
void sayTeleph_fif(NLPE_Context* c, DLSTTS* s, const std::string& run) {
  pauseWord(c, s);
  digitByDigit(c, s, run);
}

int sayTel_fif(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  lang::PhoneRules rules = lang::translatedPhoneRules(c, s);
  rules.group = [&](const lang::PhoneGroup& g) {
    sayTeleph_fif(c, s, g.digits);
    return true;
  };
  rules.extension = [&](const std::string& text) { digitByDigit(c, s, text); };
  lang::readTelephone(c, s, lang::phonePartsOrNumber(c, wi), rules);
  return 0;
}

namespace {

// The year's own words: two digits as a pair, else by its century, else as a whole number.
int Year_fif(NLPE_Context* c, DLSTTS* s, const std::string& year) {
  int r = 0;
  if (year.size() == 2) {
    if (year[0] == '0') make(c, s, "P#NU#ZERO", kNumberWord);
    r = make(c, s, "P#NU#CHIFF2P#" + year, kNounWord);
  } else if (year.size() >= 3 && valueOf(year.substr(0, year.size() - 2)) > 0 &&
             make(c, s, "P#DA#YEAR#" + format2(year.substr(0, year.size() - 2)), kNumberWord) > 0) {
    r = make(c, s, "P#NU#CHIFF2P#" + year.substr(year.size() - 2), kNounWord);
  } else {
    r = sayNumtoPho_fif(c->layerArena, c, s, year.c_str(), '_', 0);
  }
  return r;
}

int sayYear_fif(NLPE_Context* c, DLSTTS* s, const std::string& year, int flags) {
  const int r = Year_fif(c, s, year);
  return sayEraMark(flags, sayerOf(c, s), 0, r);
}

// A two-digit year of a date takes its century.
std::string dateYear(const std::string& year) {
  if (year.size() != 2) return year;
  return (year[0] >= '5' ? "19" : "20") + year;
}

void sayDay_fif(NLPE_Context* c, DLSTTS* s, const std::string& day, bool essive) {
  make(c, s, (essive ? "P#NU#CHIFFORDIESS#" : "P#DA#DAY#") + format2(day), kNumberWord);
}

}  // namespace

namespace {

// A date of a day and a month number and perhaps a year.
void DateDefault_fif(NLPE_Context* c, DLSTTS* s, const std::string& day, const std::string& month,
                     const std::string& year) {
  lang::NumericDateRules rules;
  rules.keys.filler = rules.keys.linkNature = kSeparatorWord;
  rules.keys.day = kNumberWord;
  rules.keys.monthNature = kNounWord;
  rules.year = [&] {
    if (!year.empty()) sayYear_fif(c, s, year, 0);
  };
  lang::sayNumericDate(c, s, day, month, rules);
}

}  // namespace

int sayDate_fif(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  // Pieces: 0 day, 1 weekday, 2 month number, 3 month name, 4 year, 5 the day's case ending, 6 the word
  // after the date, 7 the end of a year range.
  const auto [d, m, y, w, n, ending, after, y2] = piecesOrRuns(c, wi, {0, 2, 4, 1, 3, 5, 6, 7}, 3);
  const Piece d2 = wi->match ? rangeEnd(c, wi, d, 0, !m.present) : Piece{};
  const Piece m2 = wi->match ? rangeEnd(c, wi, m, 2, false) : Piece{};
  const std::string day = digitsOnly(c, d.text), month = digitsOnly(c, m.text);
  const std::string year = dateYear(digitsOnly(c, y.text));
  if (offCalendar(wi, {day, d2.text}, {month, m2.text})) return sayTokenNumbers(s, c, wi);
  std::uint8_t code = 0;
  const bool essive =
      lowered(c, after.text) == kOnTheDay ||
      (ending.present && FindCasFromDico(c, ("P#NU#DECL#" + lowered(c, ending.text)).c_str(), &code) && code == 'E');
  if (!w.present && !n.present && !d2.present && !day.empty() && !month.empty()) {
    // A bare day and month.
    DateDefault_fif(c, s, format2(day), format2(month), year);
    return 0;
  }
  if (w.present) make(c, s, "P#DA#" + lowered(c, w.text), 0);
  const std::string endMonth = digitsOnly(c, m2.text);
  const bool twoMonths = !day.empty() && d2.present && !month.empty() && !endMonth.empty() && !n.present;
  if (twoMonths) {
    // A day range across two months: each day with its own month.
    sayDay_fif(c, s, day, essive);
    make(c, s, "P#DA#2NDEXTRA", 0);
    make(c, s, "P#DA#MONTH#" + format2(month), kNumberWord);
    make(c, s, "P#DA#HYPHENDAY", 0);
    sayDay_fif(c, s, digitsOnly(c, d2.text), essive);
    make(c, s, "P#DA#2NDEXTRA", 0);
    make(c, s, "P#DA#MONTH#" + format2(endMonth), kNumberWord);
  } else if (!day.empty()) {
    sayDay_fif(c, s, day, essive);
    if (d2.present) {
      make(c, s, "P#DA#HYPHENDAY", 0);
      sayDay_fif(c, s, digitsOnly(c, d2.text), essive);
    }
  }
  // With a day the month is in the partitive ("the fifth of"), alone in the genitive.
  if (n.present) make(c, s, std::string("P#DA#") + (day.empty() ? "MONTHGEN#" : "MONTHPART#") + lowered(c, n.text), 0);
  // A day and a month number are two dates' parts: the linking word between them.
  if (!day.empty() && !month.empty() && !twoMonths) make(c, s, "P#DA#2NDEXTRA", 0);
  if (!month.empty() && !m2.present) make(c, s, "P#DA#MONTH#" + format2(month), kNumberWord);
  if (!year.empty()) sayYear_fif(c, s, year, 0);
  if (y2.present && !year.empty()) {
    make(c, s, "P#DA#HYPHENYEAR", 0);
    sayYear_fif(c, s, dateYear(digitsOnly(c, y2.text)), 0);
  }
  return 0;
}

namespace {

// Minutes and seconds (two digits each) of a time of day, or of a span of time in its own words.
void SayTimeSec_fif(NLPE_Context* c, DLSTTS* s, std::int64_t hour, const std::string& mins, const std::string& secs,
                    bool span) {
  const std::int64_t mv = valueOf(mins), sv = valueOf(secs);
  if (span) {
    make(c, s, std::string("P#HR#") + (hour == 1 ? "tunti" : "tuntia"), 0);
  } else {
    make(c, s, mv ? "P#HR#HMS" : "P#HR#HMS0", 0);
  }
  if (span ? mv != 0 : (mv != 0 || hour != 0)) make(c, s, "P#TI#MIN" + mins, kNumberWord);
  if (mv == 0) {
    make(c, s, span && sv ? "P#HR#MS" : "P#HR#MS0", 0);
  } else if (sv) {
    make(c, s, span ? std::string("P#HR#") + (mv > 1 ? "minuuttia" : "minuutti") : (mv == 1 ? "P#HR#MS1" : "P#HR#MS"),
         0);
  } else if (span) {
    make(c, s, std::string("P#HR#") + (mv > 1 ? "minuuttia0" : "minuutti0"), 0);
  }
  make(c, s, (span && sv == 0 ? "P#NU#CHIFF2PL#" : "P#TI#MIN") + secs, kNumberWord);
  if (sv >= 2) make(c, s, span ? "P#HR#sekuntia" : "P#HR#SECONDS", 0);
  if (sv == 1) make(c, s, span ? "P#HR#sekunti" : "P#HR#SECOND", 0);
}

}  // namespace

int sayTime_fif(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* token) {
  NLPE_WordIn* wi = tokenOf(s, token);
  if (!s || !c || !wi || !wi->text) return 1;
  // Pieces: 0 hours, 1 minutes, 2 seconds, 3 the end of a range's minutes, 4 the leading word, 5 the
  // duration mark, 6 am or pm, 7 unused. The range's hours follow a "-".
  // Named references rather than a structured binding: the lambdas below use them, which clang 14 refuses
  // for bindings.
  const std::array<Piece, 7> pieces = piecesOrRuns(c, wi, {0, 1, 2, 3, 4, 5, 6}, 3);
  const Piece &ph = pieces[0], &pm = pieces[1], &ps = pieces[2], &pm2 = pieces[3], &lead = pieces[4],
              &duration = pieces[5], &ampm = pieces[6];
  Piece ph2 = wi->match ? rangeEnd(c, wi, ph, 0, false) : Piece{};
  if (wi->match && !ph2.present) ph2 = rangeEnd(c, wi, ps.present ? ps : pm.present ? pm : ph, -1);
  const std::string hh = format2(digitsOnly(c, ph.text)), mm = format2(digitsOnly(c, pm.text));
  const std::string mm2 = format2(digitsOnly(c, pm2.text));
  const std::int64_t h = valueOf(hh), m = valueOf(mm);
  // A range's minutes and seconds by their end: the end's own part or the piece matched again, or the
  // only piece when it follows the second hour ("9-11.30").
  Piece startMinutes = pm, startSeconds = ps, endMinutes = pm2, endSeconds;
  if (ph2.present && !endMinutes.present) endMinutes = rangeEnd(c, wi, pm, 1, false);
  // A start with minutes or seconds of its own ("9.15-11.30", "9.30-11") says them before the hyphen.
  const auto minutesValue = [&](const Piece& p) { return valueOf(format2(digitsOnly(c, p.text))); };
  const bool apart = lang::sortTimeEnds(
      ph2, startMinutes, endMinutes, startSeconds, endSeconds, [&] { return rangeEnd(c, wi, ps, 2, false); },
      minutesValue);
  const auto saySeconds = [&](std::int64_t hv, const Piece& minutesPiece, const Piece& secondsPiece) {
    SayTimeSec_fif(c, s, hv, format2(digitsOnly(c, minutesPiece.text)), format2(digitsOnly(c, secondsPiece.text)),
                   duration.present);
  };
  const auto sayOwn = [&](std::int64_t hv, const Piece& minutesPiece, const Piece& secondsPiece) {
    if (secondsPiece.present) {
      saySeconds(hv, minutesPiece, secondsPiece);
    } else if (minutesPiece.present) {
      sayClockMinutes(c, s, minutesValue(minutesPiece), format2(digitsOnly(c, minutesPiece.text)), kNumberWord);
    }
  };
  const std::string hh2 = format2(digitsOnly(c, ph2.text));
  const auto own = [&](bool end) {
    end ? sayOwn(valueOf(hh2), endMinutes, endSeconds) : sayOwn(h, startMinutes, startSeconds);
  };
  const auto rest = [&] {
    if (ps.present) {
      saySeconds(h, pm, ps);
    } else if (pm.present) {
      sayClockMinutes(c, s, m, pm2.present ? mm2 : mm, kNumberWord);
    }
  };
  // Noon and midnight stand only for a lone time: "12.00-14.00" keeps its range.
  sayClockFrame(c, s,
                {.leadKey = lead.present ? "P#HR#" + lowered(c, lead.text) : "",
                 .hour = ph.present,
                 .hourKey = "P#TI#HOUR" + hh,
                 .hourValue = h,
                 .lone = m == 0 && !ps.present && !ph2.present,
                 .noon = !ampm.present && !lead.present,
                 .apart = apart,
                 .endHourKey = ph2.present ? "P#TI#HOUR" + hh2 : "",
                 .own = own,
                 .rest = rest,
                 .markKey = ampm.present ? "P#HR#" + lowered(c, ampm.text) : ""});
  return 0;
}

int fif_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_fif, sayTel_fif, sayDate_fif, sayTime_fif, sayFraction_fif}));
}

}  // namespace speech
